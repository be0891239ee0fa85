# The peer: the same conversion in gawk, for the captures the benchmark
# writes. Quote lines (first "." in column 23), the same columns, the same
# records; each record is appended with one print and one close. Dates are
# MM/DD (the latest year that puts them no later than tomorrow, as the
# capture is today's) or a time of day (dated today); the other date forms,
# 29 February and the rarer field shapes of the converter are not needed
# here.
#
#   gawk -v dir=DATADIR -f bench/peer.awk CAPTURE
BEGIN {
    RS = "\r\n|\n|\r"
    today = strftime("%Y-%m-%d")
    ty = strftime("%Y") + 0
    # Noon of tomorrow: a month and day at noon no later than it is this year's.
    split(today, t, "-")
    latest = mktime(t[1] " " t[2] " " (t[3] + 1) " 12 0 0")
    if (factor == "") factor = 1
}

# A price in a field of n digit positions and three decimals; "%" and the
# whole text when it does not fit.
function price(v, n,    s, w) {
    s = sprintf("%.3f", v)
    if (s == "-0.000") s = "0.000"
    w = index(s, ".") - 1
    if (w <= n) return sprintf("%*s", n + 4, s)
    return "%" s
}

index($0, ".") == 23 {
    q = $0
    sub(/^ +/, "", q)
    sym = substr(q, 1, 7)
    sub(/ +$/, "", sym)
    sub(/ /, "_", sym)
    vol = substr(q, 10, 8) * factor
    p1 = substr(q, 19, 8) + 0
    p2 = substr(q, 29, 8) + 0
    p3 = substr(q, 39, 8) + 0
    if (substr(q, 65, 1) == ":") {
        date = today
    } else {
        md = substr(q, 63, 5)
        if (!(md in dated)) {
            mm = substr(md, 1, 2)
            dd = substr(md, 4, 2)
            for (y = ty + 1; mktime(y " " mm " " dd " 12 0 0") > latest; y--) {}
            dated[md] = y "-" mm "-" dd
        }
        date = dated[md]
    }
    n = length(sprintf("%d", int(p1)))
    if (n < 1) n = 1
    v = sprintf("%d", vol)
    file = dir "/" sym ".STK"
    printf "\"%s\",%s,%s,%s,%s\r\n", date, price(p1, n), price(p2, n), price(p3, n), v >> file
    close(file)
}
