// The sample ticket written out by hand: the document as the test print and
// the settings' preview fill it for a shop without a profile and without
// header or footer, and its printer bytes at 32 characters, byte by byte.
#pragma once

#include <string>

#include "printing/ticket_layout.h"

namespace kesto::testing {

inline TicketData sample_ticket_document(const std::string& date) {
  TicketData d;
  d.store_name = "Mi tienda";
  d.folio = "PRUEBA";
  d.date = date;
  d.cashier = "Prueba de impresión";
  d.items = {{"Café de olla con canela y piloncillo", 2, 18.50, 0, 37.00},
             {"Jamón de pierna (granel)", 0.25, 120.00, 5.00, 25.00}};
  d.payment_method = "cash";
  d.subtotal = 67;
  d.discount_total = 5;
  d.total = 62;
  d.amount_received = 100;
  d.change_given = 38;
  return d;
}

// `date`: 16 ASCII characters.
inline std::string sample_ticket_bytes_32(const std::string& date) {
  const std::string sep = std::string(32, '-') + "\n";
  auto sp = [](std::size_t n) { return std::string(n, ' '); };
  std::string b("\x1b\x40\x1b\x74\x02", 5);  // ESC @, ESC t 2
  b += "\x1b\x61\x01\x1b\x45\x01"
       "Mi tienda\n";  // centred, bold
  b += "\x1b\x61" + std::string(1, '\0') + "\x1b\x45" + std::string(1, '\0') + sep;
  b += "Folio: PRUEBA\n";
  b += "Fecha: " + date + "\n";
  b += "Cajero: Prueba de impresi\xa2n\n";  // ó is A2
  b += sep;
  b += "Caf\x82 de olla con canela y\n";  // é is 82
  b += "piloncillo\n";
  b += "  2 x 18.50" + sp(16) + "37.00\n";
  b += "Jam\xa2n de pierna (granel)\n";
  b += "  0.25 x 120.00" + sp(12) + "30.00\n";
  b += "  Descuento" + sp(16) + "-5.00\n";
  b += sep;
  b += "Subtotal" + sp(19) + "67.00\n";
  b += "Descuento" + sp(18) + "-5.00\n";
  b += "\x1b\x45\x01\x1d\x21\x01"
       "TOTAL" +
       sp(21) + "$62.00\n";  // bold, double height
  b += "\x1b\x45" + std::string(1, '\0') + "\x1d\x21" + std::string(1, '\0') + sep;
  b += "Pago: Efectivo\n";
  b += "Recibido" + sp(18) + "100.00\n";
  b += "Cambio" + sp(21) + "38.00\n";
  b += sep;
  b += "\x1b\x61\x01"
       "Gracias por su compra\n";
  // ESC E 0, GS ! 0, ESC a 0, ESC d 4, GS V 66 0
  b += std::string("\x1b\x45\x00\x1d\x21\x00\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00", 16);
  return b;
}

}  // namespace kesto::testing
