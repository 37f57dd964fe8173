// The reading and the writing on two threads: rows arrive whole and in
// order across batches, and a failure on either side ends both.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "export/pipelined_writer.h"

namespace kesto {

namespace {

struct Recorder : ReportWriter {
  std::vector<std::string> events;
  std::size_t fail_at_row = 0;  // 0: never
  std::size_t rows = 0;
  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override {
    events.push_back("begin " + std::string(title) + " " + std::string(slug) + " " +
                     std::to_string(columns.size()));
  }
  void add_row(std::span<const CellView> cells) override {
    if (++rows == fail_at_row) throw std::runtime_error("disco lleno");
    std::string e;
    for (const CellView& c : cells) {
      if (c.type == CellView::Type::text) {
        e += std::string(c.text);
        EXPECT_EQ(c.text.data()[c.text.size()], '\0');  // still usable as a C string
      } else if (c.type == CellView::Type::number) {
        e += std::to_string(c.number);
      } else {
        e += "-";
      }
      e += "|";
    }
    events.push_back(e);
  }
  void end_sheet() override { events.push_back("end"); }
};

const std::vector<ReportColumn> kColumns = {
    {"A", ColumnKind::text}, {"B", ColumnKind::money}, {"C", ColumnKind::text}};

}  // namespace

TEST(PipelinedWriter, RowsArriveWholeAndInOrder) {
  Recorder target;
  Recorder expected;
  {
    PipelinedWriter pipe(target);
    for (ReportWriter* w :
         {static_cast<ReportWriter*>(&pipe), static_cast<ReportWriter*>(&expected)}) {
      w->begin_sheet("Ventas", "ventas", kColumns);
      for (int i = 0; i < 5000; ++i) {
        const std::string text =
            "fila " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'x');
        const CellView row[] = {CellView::of(std::string_view(text.c_str())), CellView::of(i * 0.5),
                                i % 3 ? CellView::none() : CellView::of("tres")};
        w->add_row(row);
      }
      w->end_sheet();
      w->begin_sheet("Compras", "compras", kColumns);
      w->end_sheet();
    }
    pipe.finish();
  }
  EXPECT_EQ(target.events, expected.events);
  EXPECT_EQ(target.events.size(), 5004u);
}

TEST(PipelinedWriter, TheWritersFailureReachesTheReader) {
  Recorder target;
  target.fail_at_row = 3000;
  PipelinedWriter pipe(target);
  pipe.begin_sheet("Ventas", "ventas", kColumns);
  bool thrown = false;
  try {
    for (int i = 0; i < 100000; ++i) {
      const CellView row[] = {CellView::of("x"), CellView::of(1.0), CellView::none()};
      pipe.add_row(row);
    }
    pipe.end_sheet();
    pipe.finish();
  } catch (const std::runtime_error& e) {
    thrown = true;
    EXPECT_STREQ(e.what(), "disco lleno");
  }
  EXPECT_TRUE(thrown);
}

TEST(PipelinedWriter, AReaderThatStopsEarlyStopsTheWriter) {
  Recorder target;
  {
    PipelinedWriter pipe(target);
    pipe.begin_sheet("Ventas", "ventas", kColumns);
    for (int i = 0; i < 10; ++i) {
      const CellView row[] = {CellView::of("x"), CellView::of(1.0), CellView::none()};
      pipe.add_row(row);
    }
    // No end_sheet, no finish: as when a query fails half way.
  }
  // The unfinished batch is dropped and the writer thread has been joined
  // (it may or may not have started the sheet by then).
  EXPECT_LE(target.events.size(), 1u);
  for (const std::string& e : target.events) EXPECT_EQ(e, "begin Ventas ventas 3");
}

}  // namespace kesto
