// Texts of the server exchange that more than one exchange shares, so that
// every caller words the same outcome the same way.
#pragma once

namespace kesto {

// The message of an error body that is missing, unreadable, too long, not
// JSON, or without a text `message` inside `error`.
inline constexpr const char* kUnexpectedReply = "respuesta inesperada";

// The server refused the installation's credential (status 401), or there is
// no usable credential to send (the request is then not made at all): one
// wording per authenticated exchange.
inline constexpr const char* kUploadUnauthorized =
    "El servidor no reconoció esta instalación (falta su credencial o ya no es válida); lo "
    "pendiente sigue sin respaldar.";
inline constexpr const char* kRestoreUnauthorized =
    "El servidor no reconoció esta instalación (falta su credencial o ya no es válida); no se "
    "pudo traer el catálogo.";
// The lookup's is a reason the suggestion panel follows with ". Puedes
// capturarlo a mano sin problema.", so it ends without a point of its own.
inline constexpr const char* kLookupUnauthorized =
    "El servidor no reconoció esta instalación (falta su credencial o ya no es válida)";

}  // namespace kesto
