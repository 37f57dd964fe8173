/*
 * Copies sheets and rows into messages on the caller's thread and replays them in the same order
 * against the target on a second thread. PipelinedWriter builds the messages, Impl::push queues
 * them, and Impl::drain takes them out and calls the target. One mutex guards the queue, the spare
 * batches, the flags and the failure, while the batch being filled belongs to the caller's thread.
 * A sheet is begun before its rows and ended before the next one, and finish() comes last: without
 * it the destructor drops what is still queued.
 */
#include "export/pipelined_writer.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kesto {

namespace {

constexpr std::size_t kRowsPerBatch = 2048;
constexpr std::size_t kBatchesWaiting = 4;

// Keeps an offset and not a pointer, because the arena moves as it grows. After the texts "ab" and
// "c" the arena is "ab", NUL, "c", NUL: offsets 0 and 3, sizes 2 and 1.
struct StoredCell {
  CellView::Type type = CellView::Type::empty;
  double number = 0;
  std::size_t offset = 0, size = 0;  // the text in the batch's arena
};

struct Message {
  enum class Kind { begin, rows, end } kind = Kind::rows;
  // begin
  std::string title, slug;
  // The copied columns still view the caller's header texts, which must outlive the message.
  std::vector<ReportColumn> columns;
  // rows
  std::size_t width = 0;
  std::vector<StoredCell> cells;
  std::string arena;  // every text followed by a NUL, as CellView promises
};

}  // namespace

struct PipelinedWriter::Impl {
  ReportWriter& target;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Message> queue;
  // Batches already written, kept for the reader to fill again: fresh
  // ones would cost the kernel's page faults over and over.
  std::vector<Message> spare;
  bool closing = false;    // the reader has sent everything (or gave up)
  bool abandoned = false;  // the reader gave up: drop what is left
  std::exception_ptr failure;
  Message filling;  // the batch of rows being filled by the reader
  std::thread thread;

  explicit Impl(ReportWriter& t) : target(t) {
    thread = std::thread([this] { drain(); });
  }

  void push(Message m) {
    std::unique_lock lock(mutex);
    // A failure has to end the wait too: the writer thread is gone by then, and nothing would make
    // room in a full queue.
    changed.wait(lock, [&] { return queue.size() < kBatchesWaiting || failure; });
    if (failure) std::rethrow_exception(failure);
    queue.push_back(std::move(m));
    changed.notify_all();
  }

  void flush_rows() {
    if (filling.cells.empty()) return;
    // Read before the batch is moved away; start_filling then puts a usable batch in its place.
    const std::size_t width = filling.width;
    push(std::move(filling));
    start_filling(width);
  }

  void start_filling(std::size_t width) {
    {
      std::lock_guard lock(mutex);
      if (!spare.empty()) {
        filling = std::move(spare.back());
        spare.pop_back();
      } else {
        filling = Message{};
      }
    }
    filling.kind = Message::Kind::rows;
    // A recycled batch still holds its old rows; clearing drops them but keeps the vector's
    // memory.
    filling.cells.clear();
    filling.arena.clear();
    filling.width = width;
  }

  void drain() {
    std::vector<CellView> row;
    for (;;) {
      Message m;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !queue.empty() || closing; });
        // Closing alone does not end the loop while messages wait, so finish() gets them all
        // written.
        if (queue.empty() || abandoned) return;
        m = std::move(queue.front());
        queue.pop_front();
        changed.notify_all();
      }
      // The target works without the lock, so the reader can go on queueing meanwhile.
      try {
        switch (m.kind) {
          case Message::Kind::begin:
            target.begin_sheet(m.title, m.slug, m.columns);
            break;
          case Message::Kind::end:
            target.end_sheet();
            break;
          case Message::Kind::rows:
            row.resize(m.width);
            for (std::size_t i = 0; i < m.cells.size(); i += m.width) {
              for (std::size_t c = 0; c < m.width; ++c) {
                const StoredCell& s = m.cells[i + c];
                row[c] = s.type == CellView::Type::text
                             ? CellView::of(std::string_view(m.arena.data() + s.offset, s.size))
                         : s.type == CellView::Type::number ? CellView::of(s.number)
                                                            : CellView::none();
              }
              target.add_row(row);
            }
            {
              std::lock_guard lock(mutex);
              if (spare.size() < kBatchesWaiting) spare.push_back(std::move(m));
            }
            break;
        }
      } catch (...) {
        std::lock_guard lock(mutex);
        failure = std::current_exception();
        changed.notify_all();
        return;
      }
    }
  }

  void stop(bool abandon) {
    {
      std::lock_guard lock(mutex);
      closing = true;
      abandoned = abandon;
      changed.notify_all();
    }
    // Not joinable on a second call, as when the destructor runs after finish().
    if (thread.joinable()) thread.join();
  }
};

PipelinedWriter::PipelinedWriter(ReportWriter& target) : impl_(std::make_unique<Impl>(target)) {}

PipelinedWriter::~PipelinedWriter() {
  impl_->stop(true);
}

void PipelinedWriter::begin_sheet(std::string_view title, std::string_view slug,
                                  std::span<const ReportColumn> columns) {
  Message m;
  m.kind = Message::Kind::begin;
  m.title = title;
  m.slug = slug;
  m.columns.assign(columns.begin(), columns.end());
  impl_->push(std::move(m));
  impl_->start_filling(columns.size());
}

void PipelinedWriter::add_row(std::span<const CellView> cells) {
  Message& m = impl_->filling;
  for (const CellView& c : cells) {
    StoredCell s{c.type, c.number, 0, 0};
    if (c.type == CellView::Type::text) {
      s.offset = m.arena.size();
      s.size = c.text.size();
      m.arena.append(c.text);
      m.arena.push_back('\0');
    }
    m.cells.push_back(s);
  }
  // With 16 columns a batch leaves at 2048 * 16 = 32768 cells.
  if (m.cells.size() >= kRowsPerBatch * m.width) impl_->flush_rows();
}

void PipelinedWriter::end_sheet() {
  // The last, partly filled batch must go ahead of the end message, or its rows would reach the
  // target after the sheet was closed.
  impl_->flush_rows();
  Message m;
  m.kind = Message::Kind::end;
  impl_->push(std::move(m));
}

void PipelinedWriter::finish() {
  impl_->stop(false);
  // Needs no lock: the thread that sets it has been joined.
  if (impl_->failure) std::rethrow_exception(impl_->failure);
}

}  // namespace kesto
