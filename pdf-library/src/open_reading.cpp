/*
 * Serves a file held in memory to MuPDF through a custom stream whose callbacks charge the bytes
 * consumed to an OpenReading. start_open_reading sets the allowances, open_reading_stream ties
 * them to a stream, next_chunk counts and checks at each refill, and end_open_reading cuts the
 * tie. Blocks are counted per thread, so the open has to run on the thread that called
 * start_open_reading.
 */
#include "open_reading.hpp"

#include <algorithm>

#include "budgets.hpp"

namespace folvane_pdf {
namespace {

// Handed out a chunk at a time, so a long read comes back for more and is counted as it goes.
constexpr size_t kChunk = 64 * 1024;

struct ReadingState {
  const unsigned char* data;
  size_t size;
  const unsigned char* chunk;  // where the bytes handed out last begin
  OpenReading* reading;        // nullptr once the open is over
};

// Counts what was read of the chunk handed out last.
void count_read(fz_stream* stm, ReadingState* state) {
  // rp advances as bytes are consumed, so 100 bytes read before a seek cost 100, not the whole
  // chunk.
  if (state->reading != nullptr && state->chunk != nullptr) state->reading->read += static_cast<size_t>(stm->rp - state->chunk);
  state->chunk = stm->rp;
}

int next_chunk(fz_context* ctx, fz_stream* stm, size_t) {
  auto* state = static_cast<ReadingState*>(stm->state);
  count_read(stm, state);
  OpenReading* reading = state->reading;
  // The check runs only at a refill, so reading can pass the allowance by up to a chunk. Once set,
  // spent refuses every later refill.
  if (reading != nullptr &&
      (reading->spent || reading->read > reading->allowed ||
       blocks_made_on_this_thread() - reading->blocks_at_start > reading->blocks_allowed)) {
    reading->spent = true;
    fz_throw(ctx, kOpenWorkSpent, "the file takes more work to read than an open may");
  }
  // pos is the file offset of wp, the buffer's end, so it is also where the next chunk starts.
  const size_t at = static_cast<size_t>(stm->pos);
  if (at >= state->size) return EOF;
  const size_t length = std::min(kChunk, state->size - at);
  stm->rp = const_cast<unsigned char*>(state->data + at);
  stm->wp = stm->rp + length;
  stm->pos += static_cast<int64_t>(length);
  state->chunk = stm->rp;
  return *stm->rp++;
}

void seek_to(fz_context*, fz_stream* stm, int64_t offset, int whence) {
  auto* state = static_cast<ReadingState*>(stm->state);
  count_read(stm, state);
  // Unread bytes are taken off pos: 65536 with 65436 left gives 100.
  const int64_t here = stm->pos - (stm->wp - stm->rp);
  if (whence == SEEK_CUR) offset += here;
  else if (whence == SEEK_END) offset += static_cast<int64_t>(state->size);
  offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(state->size));
  stm->pos = offset;
  // An empty buffer sends the next read through next_chunk and its check.
  stm->rp = stm->wp = const_cast<unsigned char*>(state->data + offset);
  state->chunk = stm->rp;
}

void drop_state(fz_context* ctx, void* state) { fz_free(ctx, state); }

}  // namespace

void start_open_reading(OpenReading* reading, size_t file_size) {
  // A file of 1,000,000 bytes may cost 12,194,304 bytes read and 6,194,304 blocks.
  reading->allowed = kOpenReadsPerFileByte * file_size + kOpenReadsBeyondFile;
  reading->read = 0;
  reading->blocks_allowed = kOpenBlocksPerFileByte * file_size + kOpenBlocksBeyondFile;
  reading->blocks_at_start = blocks_made_on_this_thread();
  reading->spent = false;
}

fz_stream* open_reading_stream(fz_context* ctx, std::span<const unsigned char> bytes, OpenReading* reading) {
  auto* state = static_cast<ReadingState*>(fz_calloc(ctx, 1, sizeof(ReadingState)));
  state->data = bytes.data();
  state->size = bytes.size();
  state->reading = reading;
  fz_stream* stm = fz_new_stream(ctx, state, next_chunk, drop_state);
  stm->seek = seek_to;
  stm->rp = stm->wp = const_cast<unsigned char*>(bytes.data());
  state->chunk = stm->rp;
  return stm;
}

void end_open_reading(fz_stream* stream) {
  // Comparing next proves that state is a ReadingState before the cast.
  if (stream != nullptr && stream->next == next_chunk) static_cast<ReadingState*>(stream->state)->reading = nullptr;
}

}  // namespace folvane_pdf
