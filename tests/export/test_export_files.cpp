// Names of exports: the period in the name, " (n)" when taken, and the
// claim that keeps two exports from ever writing the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "common/error.h"
#include "export/export_files.h"
#include "support/temp_app.h"

namespace kesto {

namespace fs = std::filesystem;

// The functions under test get only text and a number, so these cases need no folder and the
// expected strings can be written out in full.
TEST(ExportNames, PeriodAndCandidates) {
  EXPECT_EQ(iso_to_dmy("2025-03-07"), "07/03/2025");
  // The date is only rearranged, not checked against a calendar: 30 February comes through as it
  // stands.
  EXPECT_EQ(iso_to_dmy("2025-02-30"), "30/02/2025");
  EXPECT_EQ(period_text("2025-03-07", "2025-03-07"), "07/03/2025");
  EXPECT_EQ(period_text("2025-03-01", "2025-03-31"), "del 01/03/2025 al 31/03/2025");
  EXPECT_EQ(export_base_name("2025-03-07", "2025-03-07"), "Kesto - Reporte 2025-03-07");
  EXPECT_EQ(export_base_name("2025-03-01", "2025-03-31"),
            "Kesto - Reporte 2025-03-01 a 2025-03-31");
  struct Case {
    unsigned n;
    const char* extension;
    const char* name;
  };
  // Number 1 is the bare name, so the first suffix is " (2)". An empty extension also drops the
  // point, which is the form folder names need.
  const std::vector<Case> cases = {
      {1, "xlsx", "Kesto - Reporte 2025-03-07.xlsx"},
      {2, "xlsx", "Kesto - Reporte 2025-03-07 (2).xlsx"},
      {3, "xlsx", "Kesto - Reporte 2025-03-07 (3).xlsx"},
      {12, "xlsx", "Kesto - Reporte 2025-03-07 (12).xlsx"},
      {1, "", "Kesto - Reporte 2025-03-07"},
      {2, "", "Kesto - Reporte 2025-03-07 (2)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(export_candidate_name("Kesto - Reporte 2025-03-07", c.n, c.extension), c.name);
}

TEST(ExportNames, AnythingOfTheNameCountsAsTaken) {
  const fs::path dir = testing::make_temp_dir("names");
  const std::string base = "Kesto - Reporte 2025-03-07";
  // A file, a folder and a broken link hold the first three names.
  std::ofstream(dir / (base + ".xlsx")) << "x";
  fs::create_directory(dir / (base + " (2).xlsx"));
  // The target is never created, so fs::exists on this link answers false. A claim that trusted
  // such a check would take the name as free.
  fs::create_symlink(dir / "nowhere", dir / (base + " (3).xlsx"));
  EXPECT_EQ(claim_export_file(dir, base, "xlsx"), dir / (base + " (4).xlsx"));
  EXPECT_TRUE(fs::is_regular_file(dir / (base + " (4).xlsx")));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));  // the link was not followed
  // The previous claim created its file, so " (4)" is now taken too.
  EXPECT_EQ(claim_export_file(dir, base, "xlsx"), dir / (base + " (5).xlsx"));
  // Folder names carry no extension, so the .xlsx entries don't block them; only this file at the
  // bare name does.
  std::ofstream(dir / base) << "a file where the folder would go";
  EXPECT_EQ(claim_export_folder(dir, base), dir / (base + " (2)"));
  EXPECT_TRUE(fs::is_directory(dir / (base + " (2)")));
  fs::remove_all(dir);
}

TEST(ExportNames, ConcurrentClaimsNeverShareAName) {
  const fs::path dir = testing::make_temp_dir("claims");
  constexpr int kThreads = 8;
  // Sized before the threads start: each one writes only its own index, so the vectors need no
  // lock.
  std::vector<fs::path> files(kThreads), folders(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      files[i] = claim_export_file(dir, "Kesto - Reporte 2025-03-07", "xlsx");
      folders[i] = claim_export_folder(dir, "Kesto - Reporte 2025-03-07");
    });
  for (auto& th : threads) th.join();
  // Two equal paths would collapse in the set and leave fewer than 8.
  EXPECT_EQ(std::set<fs::path>(files.begin(), files.end()).size(),
            static_cast<std::size_t>(kThreads));
  EXPECT_EQ(std::set<fs::path>(folders.begin(), folders.end()).size(),
            static_cast<std::size_t>(kThreads));
  fs::remove_all(dir);
}

TEST(ExportNames, AMissingFolderGivesTheSystemsText) {
  const fs::path dir = testing::make_temp_dir("missing");
  try {
    claim_export_file(dir / "no-such", "Kesto - Reporte 2025-03-07", "xlsx");
    FAIL() << "claimed";
  } catch (const CommandError& e) {
    // The parent folder must not be created by the claim, and the system's text arrives with
    // nothing before it.
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  fs::remove_all(dir);
}

}  // namespace kesto
