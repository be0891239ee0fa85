#include "dos/readline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/errtrap.h"
#include "dos/doserror.h"
#include "dos/dospath.h"

namespace {

constexpr size_t DosReadBuffer = 64 * 1024;

// Files open for reading, for DosCloseAll. Never destroyed, so that a
// DosFile that goes away at the program's exit can still leave it.
std::vector<DosFile*>& OpenFiles() {
    static auto* files = new std::vector<DosFile*>;
    return *files;
}

bool FillBuffer(DosFile& file) {
    if (file.SourceDone || file.Fd < 0) return false;
    if (file.BufferSize != DosReadBuffer) {
        file.Buffer.reset(new char[DosReadBuffer]);
        file.BufferSize = DosReadBuffer;
    }
    for (;;) {
        ssize_t n = read(file.Fd, file.Buffer.get(), file.BufferSize);
        if (n > 0) {
            file.Pos = 0;
            file.Len = (size_t)n;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Not an end: the caller must tell the two apart.
            int code = DosErrnoCode(errno, ErrDeviceIO);
            file.ReadError = code == ErrPathFileAccess ? ErrDeviceIO : code;
        }
        file.SourceDone = true;
        file.Pos = file.Len = 0;
        return false;
    }
}

// Passes the LF of a CR LF whose CR ended the last line; true when a byte
// of a further line is waiting.
bool MoreBytes(DosFile& file) {
    for (;;) {
        if (file.Pos == file.Len && !FillBuffer(file)) return false;
        if (file.LastWasCR) {
            file.LastWasCR = false;
            if (file.Buffer[file.Pos] == '\n') {
                ++file.Pos;
                continue;
            }
        }
        return true;
    }
}

// The first CR or LF in [begin, end), or end: one scan for both.
const char* LineEnd(const char* begin, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (found != 0) return p + __builtin_ctz((unsigned)found);
    }
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r') return p;
    return end;
#else
    // The first LF, then any CR before it.
    const char* p = static_cast<const char*>(std::memchr(begin, '\n', (size_t)(end - begin)));
    if (p == nullptr) p = end;
    if (const char* cr = static_cast<const char*>(std::memchr(begin, '\r', (size_t)(p - begin)))) p = cr;
    return p;
#endif
}

}  // namespace

DosFile::~DosFile() { DosClose(*this); }

int DosOpenRead(const std::string& dosPath, DosFile& file) {
    DosClose(file);
    std::string host;
    int code = DosResolvePath(dosPath, DosLastMustExist, host);
    if (code != 0) return code;
    // O_NONBLOCK: a FIFO without a writer must not hold the program in
    // open(); what it is shows in fstat before anything is read.
    int fd;
    do {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrnoCode(errno, ErrFileNotFound);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        close(fd);
        return dir ? ErrPathFileAccess : ErrBadFileMode;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.Fd = fd;
    OpenFiles().push_back(&file);
    return 0;
}

bool DosReadLine(DosFile& file, std::string& line) {
    line.clear();
    file.LineTruncated = false;
    file.LineEnded = false;
    if (!MoreBytes(file)) return false;
    for (;;) {
        const char* begin = file.Buffer.get() + file.Pos;
        const char* end = file.Buffer.get() + file.Len;
        const char* p = LineEnd(begin, end);
        size_t take = (size_t)(p - begin);
        size_t room = DosLineKeep - line.size();
        if (take > room) {
            file.LineTruncated = true;
            take = room;
        }
        line.append(begin, take);
        if (p < end) {
            file.LastWasCR = *p == '\r';
            file.Pos = (size_t)(p - file.Buffer.get()) + 1;
            file.LineEnded = true;
            ++file.LinesRead;
            return true;
        }
        file.Pos = file.Len;
        if (!FillBuffer(file)) {
            if (file.ReadError != 0) {
                // Cut by the failure, not by the end of the file.
                line.clear();
                return false;
            }
            ++file.LinesRead;
            return true;  // a last line without a line end
        }
    }
}

bool DosReadLineView(DosFile& file, std::string_view& line, std::string& spill) {
    if (!MoreBytes(file)) return false;
    const char* begin = file.Buffer.get() + file.Pos;
    const char* end = file.Buffer.get() + file.Len;
    const char* p = LineEnd(begin, end);
    if (p < end && (size_t)(p - begin) <= DosLineKeep) {
        line = std::string_view(begin, (size_t)(p - begin));
        file.LineTruncated = false;
        file.LastWasCR = *p == '\r';
        file.Pos = (size_t)(p - file.Buffer.get()) + 1;
        file.LineEnded = true;
        ++file.LinesRead;
        return true;
    }
    // A line across the buffer's end or a long one: read whole. A byte is
    // waiting, so only a failed read gives false.
    bool read = DosReadLine(file, spill);
    line = spill;
    return read;
}

bool DosAtEnd(DosFile& file) { return !MoreBytes(file); }

namespace {

// What a read has learned of the file, forgotten: the next read starts afresh.
void ForgetReading(DosFile& file) {
    file.Pos = file.Len = 0;
    file.SourceDone = false;
    file.LastWasCR = false;
    file.LineTruncated = false;
    file.LineEnded = false;
    file.LinesRead = 0;
    file.ReadError = 0;
}

}  // namespace

int DosRewind(DosFile& file) {
    if (file.Fd < 0) return ErrBadFileMode;
    if (lseek(file.Fd, 0, SEEK_SET) != 0) return DosErrnoCode(errno, ErrDeviceIO);
    ForgetReading(file);
    return 0;
}

void DosClose(DosFile& file) {
    if (file.Fd >= 0) close(file.Fd);
    std::vector<DosFile*>& files = OpenFiles();
    files.erase(std::remove(files.begin(), files.end(), &file), files.end());
    file.Fd = -1;
    file.Buffer.reset();
    file.BufferSize = 0;
    ForgetReading(file);
}

void DosCloseReads() {
    while (!OpenFiles().empty()) DosClose(*OpenFiles().back());
}
