// Writes a capture file of quote lines in the columns the converter reads,
// with a few lines of other text between them, as a session capture has.
// The prices follow each symbol's last close and the volumes stay below
// 10,000,000; with --random every price is drawn anew from 0.000 to
// 9999.999 and every volume from 0 to 99,999,999, so that the records take
// all the widths and overflow marks users' quotes can give.
//
//   ravlet_gencapture [--random] FILE [QUOTES [SYMBOLS]]     (defaults 200000 and 500)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool randomValues = argc > 1 && std::string(argv[1]) == "--random";
    if (randomValues) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: ravlet_gencapture [--random] FILE [QUOTES [SYMBOLS]]\n");
        return 2;
    }
    long quotes = argc > 2 ? std::atol(argv[2]) : 200000;
    int symbols = argc > 3 ? std::atoi(argv[3]) : 500;
    if (quotes < 0 || symbols < 1) return 2;

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }

    // Symbols of one to five letters, some with an inner blank.
    std::vector<std::string> names;
    for (int i = 0; i < symbols; ++i) {
        std::string s;
        int v = i;
        do {
            s += (char)('A' + v % 26);
            v /= 26;
        } while (v > 0);
        s = "Q" + s;
        if (i % 50 == 7) s = s.substr(0, 1).append(" ").append(s, 1);
        names.push_back(s.substr(0, 7));
    }
    std::vector<double> last(symbols);
    std::mt19937 random(1992);
    for (int i = 0; i < symbols; ++i) last[i] = 5 + (random() % 20000) / 100.0;

    long written = 0;
    int month = 1, day = 1;
    while (written < quotes) {
        // A page header every 20 quotes, as the online service sends it.
        if (written % 20 == 0) {
            std::fprintf(out, "\r\nQUOTES  %02d/%02d\r\n", month, day);
            std::fprintf(out, "Ticker     Volume    High      Low       Close\r\n");
            std::fprintf(out, "-------  --------  --------  --------  --------\r\n");
        }
        int s = (int)(random() % symbols);
        double close = last[s] * (1 + ((int)(random() % 201) - 100) / 2000.0);
        // Four whole digits at most keep the point in its column.
        if (close < 0.25) close = 0.25;
        if (close > 9000) close = 9000;
        double high = close * (1 + (random() % 50) / 1000.0);
        double low = close * (1 - (random() % 50) / 1000.0);
        last[s] = close;
        long volume = (long)(random() % 9999999);
        if (randomValues) {
            high = (random() % 10000000) / 1000.0;
            low = (random() % 10000000) / 1000.0;
            close = (random() % 10000000) / 1000.0;
            volume = (long)(random() % 100000000);
        }
        // Every fifth quote carries the time of day instead of the date.
        char when[32];
        if (written % 5 == 4) {
            std::snprintf(when, sizeof when, "%02d:%02d", (int)(9 + random() % 8), (int)(random() % 60));
        } else {
            std::snprintf(when, sizeof when, "%02d/%02d", month, day);
        }
        std::fprintf(out, "%-7s  %8ld %8.3f  %8.3f  %8.3f                %s\r\n", names[s].c_str(), volume, high,
                     low, close, when);
        ++written;
        if (written % 1000 == 0 && ++day > 28) {
            day = 1;
            month = month % 12 + 1;
        }
    }
    std::fclose(out);
    return 0;
}
