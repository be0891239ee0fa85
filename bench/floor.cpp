// The floor of the conversion: what the record format forces and nothing
// more. Each quote line (first "." in column 23) of the capture gives one
// open of DATADIR/SYMBOL.STK for appending by its full path, one write of a
// record and one close. The record has the record's shape but is built by
// copying the capture's fields, with no number reading or formatting, so
// what it costs is the file system's alone.
//
//   ravlet_floor CAPTURE DATADIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

char Path[4096];
size_t DirLength = 0;
long Written = 0, Failed = 0;

// One quote line, its leading blanks already gone.
void Record(const char* q, size_t n) {
    // Symbol: columns 1-7 without trailing blanks, the first inner blank as "_".
    size_t len = n < 7 ? n : 7;
    while (len > 0 && q[len - 1] == ' ') --len;
    if (len == 0) return;
    char* at = Path + DirLength;
    bool blank = false;
    for (size_t i = 0; i < len; ++i) {
        char c = q[i];
        if (c == ' ' && !blank) {
            c = '_';
            blank = true;
        }
        *at++ = c;
    }
    std::memcpy(at, ".STK", 5);

    char record[128];
    size_t r = 0;
    auto copy = [&](size_t col, size_t width) {
        for (size_t i = col - 1; i < col - 1 + width && i < n; ++i)
            if (q[i] != ' ') record[r++] = q[i];
    };
    std::memcpy(record, "\"1992-", 6);  // a date field of the record's width
    r = 6;
    copy(63, 5);
    record[r++] = '"';
    for (size_t col : {19, 29, 39}) {
        record[r++] = ',';
        copy(col, 8);
    }
    record[r++] = ',';
    copy(10, 8);
    record[r++] = '\r';
    record[r++] = '\n';

    int fd = open(Path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, record, r) != (ssize_t)r)
        ++Failed;
    else
        ++Written;
    if (fd >= 0) close(fd);
}

void Line(const char* s, size_t n) {
    const char* dot = static_cast<const char*>(std::memchr(s, '.', n));
    if (dot == nullptr || dot - s != 22) return;
    size_t skip = 0;
    while (skip < n && s[skip] == ' ') ++skip;
    Record(s + skip, n - skip);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CAPTURE DATADIR\n", argv[0]);
        return 2;
    }
    int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    DirLength = std::strlen(argv[2]);
    if (DirLength + 64 > sizeof Path) return 2;
    std::memcpy(Path, argv[2], DirLength);
    if (DirLength == 0 || Path[DirLength - 1] != '/') Path[DirLength++] = '/';

    // Lines end with LF, CR LF or CR; a line is kept whole across reads.
    static char buffer[1 << 16];
    static char carry[1 << 12];
    size_t carried = 0;
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got <= 0) break;
        const char* p = buffer;
        const char* end = buffer + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
            const char* stop = nl ? nl : end;
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', (size_t)(stop - p)));
            if (cr) stop = cr;
            if (stop == end) {
                size_t n = (size_t)(end - p);
                if (carried + n <= sizeof carry) std::memcpy(carry + carried, p, n);
                carried += n;
                break;
            }
            if (carried > 0) {
                size_t n = (size_t)(stop - p);
                if (carried + n <= sizeof carry) std::memcpy(carry + carried, p, n);
                carried += n;
                Line(carry, carried < sizeof carry ? carried : sizeof carry);
                carried = 0;
            } else {
                Line(p, (size_t)(stop - p));
            }
            p = stop + 1;
        }
    }
    if (carried > 0) Line(carry, carried < sizeof carry ? carried : sizeof carry);
    close(in);
    std::printf("%ld records written, %ld failed\n", Written, Failed);
    return Failed == 0 ? 0 : 1;
}
