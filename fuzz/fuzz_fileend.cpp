// Records appended to a price-history file of any bytes, as a run appends
// them: planned first, then each through the append. The file must end as
// the rules say, byte for byte: its complete lines unchanged as a prefix;
// its last line without line end kept (and given one) unless it ends at a
// page boundary and is a proper start of a record, when it is cut off (or,
// when it reads as a whole record, finished by a record that begins with
// it); after that the run's records less the copies the file held, each
// held copy standing for one record in the run's order. No record runs on
// from another line. A file the run writes nothing to stays as it was, but
// for a last record without line end that a record of the run matched: it
// gets its line end.
//
// Input: a mode byte (bits 0-1: the file padded so that it ends at a page
// boundary, one byte before or after it, or not padded; bit 2: no file at
// all when it has no bytes), a count byte (records, 0 to 15), one byte per
// record (bit 7: a whole record among the file's lines, else one of a few
// records of every form), then the file's bytes.
#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "fuzz/fuzz_support.h"
#include "store/appendseam.h"
#include "store/fileend.h"
#include "store/runplan.h"

namespace {

const char* const Pool[] = {
    "\"1992-05-14\",46.000,45.000,45.500,2000",
    "\"1992-05-14\",46.000,45.000,45.500,20000",
    "\"1992-05-14\",46.000,45.000,45.500,200",
    "\"1992-05-13\",45.250,44.125,44.875,12345",
    "\"1992-05-12\",%-10.000,1.000,1.000,%-7",
    "\"1991-01-01\",.500,.250,.375,1",
    "\"1992-05-14\",%123456789.000,9.500,9.500,  1234",
    "\"2026-12-02\",45.500,44.750,45.375,9870",
};

std::string WithoutCr(const std::string& s) { return !s.empty() && s.back() == '\r' ? s.substr(0, s.size() - 1) : s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = FuzzRoot();
    static const std::string dataDir = root + "/data";
    static bool made = [] { return mkdir(dataDir.c_str(), 0755) == 0; }();
    if (!made) std::abort();
    if (size < 2) return 0;
    uint8_t mode = data[0];
    size_t count = data[1] % 16;
    if (size < 2 + count) return 0;
    const uint8_t* specs = data + 2;
    std::string file(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);

    // A line before the bytes brings their end near a page boundary.
    if ((mode & 3) != 0) {
        off_t target = (mode & 3) == 1 ? 0 : (mode & 3) == 2 ? FileEndPage - 1 : 1;
        off_t pad = ((target - (off_t)file.size() - 2) % FileEndPage + FileEndPage) % FileEndPage;
        file = std::string((size_t)pad, 'p') + "\r\n" + file;
    }
    bool noFile = file.empty() && (mode & 4);

    // What the file holds: its complete lines and its tail.
    size_t lastLf = file.rfind('\n');
    std::string lines = lastLf == std::string::npos ? "" : file.substr(0, lastLf + 1);
    std::string tail = file.substr(lines.size());
    bool mark = !file.empty() && file.back() == 26 && (file.size() == 1 || file[file.size() - 2] != 26);
    if (mark) tail.pop_back();
    std::vector<std::string> whole;  // the file's complete lines that are records
    std::unordered_map<std::string, int> held;
    for (size_t at = 0; at < lines.size();) {
        size_t lf = lines.find('\n', at);
        std::string line = WithoutCr(lines.substr(at, lf - at));
        ++held[line];
        if (FileEndWholeRecord(line.data(), line.size())) whole.push_back(line);
        at = lf + 1;
    }

    // The run's records.
    std::vector<std::string> records;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = specs[i];
        records.push_back((b & 0x80) && !whole.empty() ? whole[(b & 0x7f) % whole.size()]
                                                        : std::string(Pool[b % (sizeof Pool / sizeof *Pool)]));
    }

    // What the rules say of the tail.
    bool atPage = !mark && file.size() % FileEndPage == 0;
    bool cr = !tail.empty() && tail.back() == '\r';
    std::string body = cr ? tail.substr(0, tail.size() - 1) : tail;
    bool tailWhole = tail.size() < DosRecordMax && body.find('\r') == std::string::npos &&
                     FileEndWholeRecord(body.data(), body.size());
    bool cut = !tail.empty() && tail.size() < DosRecordMax && atPage && !cr && !tailWhole &&
               FileEndRecordStart(tail.data(), tail.size());
    bool doubtful = tailWhole && atPage && !cr;
    if (!tail.empty() && !cut) ++held[WithoutCr(tail)];
    // Every proper start of a whole record is a start, wherever it lies.
    for (const std::string& r : records)
        for (size_t n = 1; n < r.size(); ++n)
            if (!FileEndRecordStart(r.data(), n)) Fail("a start of a record not taken for one", r.substr(0, n));
    if (cut && FileEndWholeRecord(tail.data(), tail.size())) Fail("a whole record cut", tail);

    std::vector<std::string> appended;
    bool endedEarly = false;  // the tail was a record held and got its line end then
    for (const std::string& r : records) {
        auto it = held.find(r);
        if (it != held.end() && it->second > 0) {
            --it->second;
            if (appended.empty() && tailWhole && r == body) endedEarly = true;
        } else {
            appended.push_back(r + "\r\n");
        }
    }
    std::string expected = file;
    if (!appended.empty() || endedEarly) {
        bool finished = !endedEarly && doubtful && appended[0].size() > tail.size() + 2 &&
                        appended[0].compare(0, tail.size(), tail) == 0;
        expected = lines;
        if (!tail.empty() && !cut && !finished) expected += tail + (cr ? "\n" : "\r\n");
        for (const std::string& r : appended) expected += r;
    }

    // One name an input, so that each is the run's first look at its file;
    // the directory, its watch and its lock stay from input to input.
    static unsigned long serial = 0;
    std::string name = "F" + std::to_string(serial++) + ".STK";
    std::string path = dataDir + "/" + name;
    if (!noFile) WriteBytes(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    RunPlanClear();
    std::string dosPath = dataDir + "\\" + name;
    std::vector<uint32_t> planned;
    for (const std::string& r : records) planned.push_back(RunPlanAdd(dosPath, r + "\r\n"));
    for (uint32_t n : planned) {
        int code = DosAppendRecord(dosPath, n).Code;
        if (code != 0) Fail("append failed", std::to_string(code));
    }
    std::string got = ReadBytes(path);
    if (got.compare(0, lines.size(), lines) != 0) Fail("a complete line changed", name);
    if (got != expected) {
        std::fprintf(stderr, "file:     [%s]\nexpected: [%s]\ngot:      [%s]\n", file.c_str(), expected.c_str(),
                     got.c_str());
        Fail("the file after the run", name);
    }
    unlink(path.c_str());
    return 0;
}
