// Reading the sheets and writing the file at the same time: the rows read
// from the database are copied in batches and handed to a second thread,
// which feeds them to the real writer. A year's export spends about as long
// in each half, so the two together take little more than the longer one.
//
// Rules easy to break:
//   - Only a few batches wait at any time (the reader stops when the writer
//     falls behind), so memory does not grow with the period.
//   - A failure on either side ends both: the writer's is thrown to the
//     reader at its next row (or at finish), and a reader that stops early
//     (a failing query) makes the writer thread stop before it is joined.
//   - The real writer is only ever used by one thread at a time: the writer
//     thread until finish() returns, the caller after.
#pragma once

#include <memory>

#include "export/report_sheets.h"

namespace kesto {

class PipelinedWriter final : public ReportWriter {
 public:
  explicit PipelinedWriter(ReportWriter& target);
  ~PipelinedWriter() override;
  PipelinedWriter(const PipelinedWriter&) = delete;
  PipelinedWriter& operator=(const PipelinedWriter&) = delete;

  void begin_sheet(std::string_view title, std::string_view slug,
                   std::span<const ReportColumn> columns) override;
  void add_row(std::span<const CellView> cells) override;
  void end_sheet() override;

  // Waits until every row has reached the target; throws what the target
  // threw.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kesto
