// The texts a failed picture download answers with, the same whether it
// is a product's picture (the picture module) or a suggestion's picture or
// a logo (fetched through the network module).
#pragma once

namespace kesto {

inline constexpr const char* kPictureOnlyHttps = "Solo se bajan imágenes por https";
inline constexpr const char* kPictureDownloadFailed = "No se pudo bajar la imagen";
inline constexpr const char* kPictureNotAnImage = "Eso no es una imagen";
inline constexpr const char* kPictureUnreadable = "No se pudo leer la imagen";
inline constexpr const char* kPictureTooBig = "La imagen pesa demasiado";

}  // namespace kesto
