#include "wirefox/pc/console_output.h"

#include <algorithm>

namespace wirefox::pc {

void ConsoleOutput::Start(std::uint64_t now) {
  buffer_.clear();
  head_ = 0;
  taken_ = appended_ = 0;
  drawingEnds_.clear();
  dropping_ = repaint_ = owing_ = tookUnclocked_ = false;
  lastProgress_ = now;
  mostWaiting_ = 0;
  dropped_ = drops_ = 0;
}

void ConsoleOutput::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (dropping_) {
    dropped_ += bytes.size();
    return;
  }
  if (Waiting() + bytes.size() > capacity_) {
    Drop();
    dropped_ += bytes.size();
    return;
  }
  // What was taken goes when it is half the buffer, so appending costs no more than copying.
  if (head_ > 0 && head_ >= buffer_.size() / 2) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
  buffer_.append(bytes);
  appended_ += bytes.size();
  mostWaiting_ = std::max(mostWaiting_, Waiting());
}

void ConsoleOutput::EndDrawing() {
  if (dropping_) return;
  if (drawingEnds_.empty() || drawingEnds_.back() != appended_) drawingEnds_.push_back(appended_);
}

// Keeps what waits up to the end of the drawing the terminal is in (nothing when it stands
// between two drawings), drops the rest.
void ConsoleOutput::Drop() {
  while (!drawingEnds_.empty() && drawingEnds_.front() < taken_)
    drawingEnds_.pop_front();
  // The drawing the terminal has begun: an end at or after what it took. Without one (the
  // drawing being appended is the one begun) everything waiting is kept.
  const std::uint64_t keep = drawingEnds_.empty() ? appended_ : drawingEnds_.front();
  const std::size_t kept = static_cast<std::size_t>(keep - taken_);
  dropped_ += Waiting() - kept;
  buffer_.erase(0, head_);
  head_ = 0;
  buffer_.resize(kept);
  appended_ = keep;
  drawingEnds_.clear();
  ++drops_;
  dropping_ = true;
  if (Waiting() == 0) {
    dropping_ = false;
    repaint_ = true;
  }
}

ConsoleOutput::State ConsoleOutput::Flush(const Take& take, std::uint64_t now) {
  bool progressed = false;
  while (Waiting() > 0) {
    const long n = take(std::string_view(buffer_).substr(head_));
    if (n < 0) return State::kFailed;
    if (n == 0) break;
    const auto count = std::min(static_cast<std::size_t>(n), Waiting());
    head_ += count;
    taken_ += count;
    progressed = true;
  }
  if (Waiting() == 0) {
    buffer_.clear();
    head_ = 0;
    owing_ = tookUnclocked_ = false;
    while (!drawingEnds_.empty() && drawingEnds_.front() <= taken_)
      drawingEnds_.pop_front();
    if (dropping_) {
      dropping_ = false;
      repaint_ = true;
    }
    return State::kFine;
  }
  if (now == kNoClock) {
    tookUnclocked_ = tookUnclocked_ || progressed;
    return State::kFine;
  }
  // The terminal's time runs from the first clocked flush that finds bytes waiting, and starts
  // again whenever it takes something.
  if (!owing_ || progressed || tookUnclocked_) {
    owing_ = true;
    tookUnclocked_ = false;
    lastProgress_ = now;
  }
  return now - lastProgress_ >= kGiveUpTicks ? State::kStalled : State::kFine;
}

bool ConsoleOutput::TakeRepaint() {
  const bool wanted = repaint_;
  repaint_ = false;
  return wanted;
}

}  // namespace wirefox::pc
