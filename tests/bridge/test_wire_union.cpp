// A result that takes one of several shapes travels as a tagged union: the
// tag key first with its value, then the alternative's own fields; the page
// sees a TypeScript union of one interface per alternative.
#include <gtest/gtest.h>

#include "bridge/wire_sync.h"
#include "support/wire_tree.h"

namespace kesto {
namespace {

TEST(WireUnion, EachAlternativeIsWrittenAfterItsTag) {
  EXPECT_EQ(to_wire(LookupEanResult{LookupIdle{}}).dump(), R"({"status":"idle"})");
  EXPECT_EQ(to_wire(LookupEanResult{LookupEmpty{}}).dump(), R"({"status":"empty"})");
  EXPECT_EQ(to_wire(LookupEanResult{LookupFailed{"sin red"}}).dump(),
            R"({"status":"failed","reason":"sin red"})");
  EXPECT_EQ(to_wire(LookupEanResult{LookupNotGlobal{"granel"}}).dump(),
            R"({"status":"not_global","nota":"granel"})");
  EanSuggestion s;
  s.nombre = "Leche";
  s.origen = "curado";
  s.exacto = true;
  s.retailers.push_back({"Catálogo Kesto", std::nullopt, std::nullopt});
  EXPECT_EQ(to_wire(LookupEanResult{LookupFound{{s}}}).dump(),
            R"({"status":"found","items":[{"nombre":"Leche","precio_min":null,"precio_max":null,)"
            R"("imagen":null,"retailers":[{"nombre":"Catálogo Kesto","key":null,"logo":null}],)"
            R"("origen":"curado","exacto":true}]})");
}

TEST(WireUnion, ThePageSeesOneInterfacePerAlternative) {
  WireSchema schema;
  EXPECT_EQ(schema.type<LookupEanResult>(), "LookupEanResult");
  EXPECT_EQ(schema.type<std::optional<LookupEanResult>>(), "LookupEanResult | null");
  std::string all;
  for (const std::string& text : schema.interfaces()) all += text;
  EXPECT_NE(all.find("export type LookupEanResult =\n  | LookupIdle\n  | LookupFound\n  | "
                     "LookupEmpty\n  | LookupNotGlobal\n  | LookupFailed;\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("export interface LookupFound {\n  status: \"found\";\n  items: "
                     "EanSuggestion[];\n}\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("export interface LookupIdle {\n  status: \"idle\";\n}\n"), std::string::npos);
  EXPECT_NE(all.find("export interface EanSuggestion {"), std::string::npos);
}

}  // namespace
}  // namespace kesto
