#pragma once
// Money and rates as exact decimals: a whole number of millionths. Pay is added, multiplied by
// rates and divided by days; in binary floating point 0.1 + 0.2 is not 0.3 and a month's rows
// stop adding up to their total. Six places hold every amount, rate and quotient a payroll
// needs; division rounds there, and a value is rounded to its column's places once, where it
// is stored. Magnitudes stay below 10^12 so that a product never needs more than 128 bits and
// an out-of-range figure is an error, never an infinity.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formula {

class Decimal {
public:
    static constexpr int kPlaces = 6;
    static constexpr int64_t kScale = 1'000'000;
    // Largest magnitude in millionths: 999 999 999 999.999999.
    static constexpr int64_t kMaxUnits = 999'999'999'999'999'999;

    constexpr Decimal() = default;
    static constexpr Decimal whole(int64_t n) { return Decimal(n * kScale); }
    static constexpr Decimal cents(int64_t c) { return Decimal(c * (kScale / 100)); }
    static constexpr Decimal units(int64_t u) { return Decimal(u); }

    // Text as people write numbers: digits with at most one point ("12", "0.35", ".5", "-3.25").
    // More than six places or a magnitude beyond the range gives nothing.
    static std::optional<Decimal> parse(std::string_view s) {
        bool neg = false;
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) neg = s[0] == '-', s.remove_prefix(1);
        if (s.empty()) return std::nullopt;
        __int128 v = 0;
        int places = -1, digits = 0;
        for (char ch : s) {
            if (ch == '.') {
                if (places >= 0) return std::nullopt;
                places = 0;
                continue;
            }
            if (ch < '0' || ch > '9') return std::nullopt;
            if (places >= 0 && ++places > kPlaces) return std::nullopt;
            v = v * 10 + (ch - '0');
            ++digits;
            if (v > kMaxUnits) return std::nullopt;
        }
        if (!digits) return std::nullopt;
        for (int p = places < 0 ? 0 : places; p < kPlaces; ++p) v *= 10;
        if (v > kMaxUnits) return std::nullopt;
        return Decimal(static_cast<int64_t>(neg ? -v : v));
    }

    // A number read back from a database column of binary floating point. Stored amounts were
    // written with at most six places, so rounding at the sixth recovers them exactly.
    static std::optional<Decimal> fromDouble(double d) {
        if (!std::isfinite(d)) return std::nullopt;
        const double u = std::round(d * static_cast<double>(kScale));
        if (std::fabs(u) > static_cast<double>(kMaxUnits)) return std::nullopt;
        return Decimal(static_cast<int64_t>(u));
    }

    constexpr int64_t units() const { return m_units; }
    double toDouble() const { return static_cast<double>(m_units) / static_cast<double>(kScale); }
    // Whole cents; the value is rounded half away from zero at two places first.
    int64_t toCents() const { return rounded(2).m_units / (kScale / 100); }
    bool isZero() const { return m_units == 0; }
    bool negative() const { return m_units < 0; }

    static std::optional<Decimal> add(Decimal a, Decimal b) { return checked(static_cast<__int128>(a.m_units) + b.m_units); }
    static std::optional<Decimal> sub(Decimal a, Decimal b) { return checked(static_cast<__int128>(a.m_units) - b.m_units); }
    // The product rounded half away from zero at six places.
    static std::optional<Decimal> mul(Decimal a, Decimal b) {
        return checked(divRound(static_cast<__int128>(a.m_units) * b.m_units, kScale));
    }
    // The quotient rounded half away from zero at six places; b must not be zero.
    static std::optional<Decimal> div(Decimal a, Decimal b) {
        return checked(divRound(static_cast<__int128>(a.m_units) * kScale, b.m_units));
    }
    // Remainder with the sign of the dividend, as SQL's %.
    static Decimal mod(Decimal a, Decimal b) { return Decimal(a.m_units % b.m_units); }

    // Half away from zero at `places` (negative places round to tens, hundreds, ...).
    Decimal rounded(int places) const {
        if (places >= kPlaces) return *this;
        if (places < -12) places = -12;
        __int128 f = 1;
        for (int p = places; p < kPlaces; ++p) f *= 10;
        __int128 q = divRound(m_units, f) * f;
        if (q > kMaxUnits) q -= f; // the edge of the range rounds inwards rather than out of it
        if (q < -kMaxUnits) q += f;
        return Decimal(static_cast<int64_t>(q));
    }
    Decimal floor() const {
        int64_t q = m_units / kScale;
        if (m_units % kScale < 0) --q;
        return Decimal(q * kScale);
    }
    Decimal ceil() const {
        int64_t q = m_units / kScale;
        if (m_units % kScale > 0) ++q;
        return Decimal(q * kScale);
    }
    Decimal abs() const { return Decimal(m_units < 0 ? -m_units : m_units); }
    Decimal operator-() const { return Decimal(-m_units); }
    // Whole part, toward zero.
    int64_t truncated() const { return m_units / kScale; }

    // Exactly `places` decimals (0..6), rounded half away from zero.
    std::string text(int places) const {
        if (places < 0) places = 0;
        if (places > kPlaces) places = kPlaces;
        const Decimal r = rounded(places);
        const int64_t u = r.m_units < 0 ? -r.m_units : r.m_units;
        std::string s = std::to_string(u / kScale);
        if (places > 0) {
            std::string frac = std::to_string(u % kScale);
            frac.insert(0, static_cast<size_t>(kPlaces) - frac.size(), '0');
            s += "." + frac.substr(0, static_cast<size_t>(places));
        }
        return r.m_units < 0 ? "-" + s : s;
    }

    friend constexpr bool operator==(Decimal a, Decimal b) { return a.m_units == b.m_units; }
    friend constexpr auto operator<=>(Decimal a, Decimal b) { return a.m_units <=> b.m_units; }

private:
    constexpr explicit Decimal(int64_t u) : m_units(u) {}
    static __int128 divRound(__int128 n, __int128 d) {
        __int128 q = n / d, r = n % d;
        if (r < 0) r = -r;
        const __int128 ad = d < 0 ? -d : d;
        if (2 * r >= ad) q += ((n < 0) != (d < 0)) ? -1 : 1;
        return q;
    }
    static std::optional<Decimal> checked(__int128 u) {
        if (u > kMaxUnits || u < -kMaxUnits) return std::nullopt;
        return Decimal(static_cast<int64_t>(u));
    }
    int64_t m_units = 0;
};

} // namespace formula
