/*
 * Gives libtiff a file made of memory: the callbacks read, write and seek in the buffers of the
 * MemoryTiff passed as their handle. Its writing_ flag chooses between the caller's bytes and the
 * growing output, and pos_ is the one position they all share. The open methods close an earlier
 * handle first and set this state before libtiff is called, since it already uses the callbacks
 * while opening.
 */
#include "tools/pages/tiff_memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zibname::pages {

namespace {

MemoryTiff *Self(thandle_t h) { return static_cast<MemoryTiff *>(h); }

tmsize_t Read(thandle_t h, void *buf, tmsize_t size) {
    MemoryTiff *m = Self(h);
    uint64_t total = m->writing_ ? m->out_.size() : m->in_.size();
    const uint8_t *data = m->writing_ ? m->out_.data() : m->in_.data();
    // A seek may leave the position past the end; testing that first keeps total - pos_ from
    // wrapping round.
    if (size < 0 || m->pos_ >= total) return 0;
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), total - m->pos_);
    std::memcpy(buf, data + m->pos_, n);
    m->pos_ += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t h, void *buf, tmsize_t size) {
    MemoryTiff *m = Self(h);
    if (!m->writing_ || size < 0) return -1;
    uint64_t end = m->pos_ + static_cast<uint64_t>(size);
    // Grows only when the write passes the end, so libtiff can go back and overwrite offsets it
    // wrote before. Writing 20 bytes at 100 into 110 gives 120.
    if (end > m->out_.size()) m->out_.resize(end);
    std::memcpy(m->out_.data() + m->pos_, buf, static_cast<size_t>(size));
    m->pos_ = end;
    return size;
}

toff_t Seek(thandle_t h, toff_t off, int whence) {
    MemoryTiff *m = Self(h);
    uint64_t total = m->writing_ ? m->out_.size() : m->in_.size();
    uint64_t base = whence == SEEK_CUR ? m->pos_ : whence == SEEK_END ? total : 0;
    m->pos_ = base + off;
    return m->pos_;
}

int CloseProc(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return Self(h)->writing_ ? Self(h)->out_.size() : Self(h)->in_.size(); }
int Map(thandle_t h, void **base, toff_t *size) {
    MemoryTiff *m = Self(h);
    // No mapping while writing: out_ may move whenever it grows, which would leave libtiff with a
    // stale pointer.
    if (m->writing_) return 0;
    *base = const_cast<uint8_t *>(m->in_.data());
    *size = m->in_.size();
    return 1;
}
void Unmap(thandle_t, void *, toff_t) {}

// Each message replaces the one before, cut to 511 characters before the module name is added. The
// result 1 tells libtiff the message is dealt with, so its global handler is not called.
int KeepError(TIFF *, void *user, const char *module, const char *fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto *error = static_cast<std::string *>(user);
    *error = module && *module ? std::string(module) + ": " + text : std::string(text);
    return 1;
}
int IgnoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

TIFF *Open(MemoryTiff *m, const char *mode) {
    TIFFOpenOptions *options = KeepTiffMessages(&m->error_);
    TIFF *t = TIFFClientOpenExt("page", mode, m, Read, Write, Seek, CloseProc, Size, Map, Unmap, options);
    TIFFOpenOptionsFree(options);
    return t;
}

} // namespace

TIFFOpenOptions *KeepTiffMessages(std::string *error) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    return options;
}

TIFF *MemoryTiff::OpenRead(std::span<const uint8_t> bytes) {
    Close();
    in_ = bytes;
    writing_ = false;
    pos_ = 0;
    // Mapped: libtiff reads the strips straight from the bytes.
    tiff_ = Open(this, "r");
    return tiff_;
}

TIFF *MemoryTiff::OpenWrite() {
    Close();
    // Cleared only after Close(), because closing an earlier writer can still put bytes into out_.
    out_.clear();
    writing_ = true;
    pos_ = 0;
    tiff_ = Open(this, "w");
    return tiff_;
}

void MemoryTiff::Close() {
    if (tiff_) TIFFClose(tiff_);
    tiff_ = nullptr;
}

} // namespace zibname::pages
