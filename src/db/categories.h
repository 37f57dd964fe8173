// Categories: a plain unique name a product may point to. Names are trimmed
// of Unicode white space when written and compared byte for byte, so "pan"
// and "Pan" are two categories. Deleting one leaves its products without a
// category (the foreign key's ON DELETE SET NULL), never deletes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"

namespace kesto {

struct Category {
  std::int64_t id = 0;
  std::string name;
};

inline constexpr const char* kDuplicateCategoryText = "Ya existe una categoria con ese nombre";

// The text a failed category insert or update answers: the fixed sentence
// for a name another category has, else the database's own text.
std::string map_category_write_error(std::string_view db_text);

// Every category, in the database's byte order of names.
std::vector<Category> list_categories(const AppContext& app);
Category create_category(const AppContext& app, std::string_view name);
// An id that names no category changes nothing and is not an error.
void update_category(const AppContext& app, std::int64_t id, std::string_view name);
void delete_category(const AppContext& app, std::int64_t id);

}  // namespace kesto
