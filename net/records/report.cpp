/*
 * Writes texts into report fields by cutting them rather than refusing them, and turns a cell
 * record into the text row of a template load reply.
 */
#include "net/records/report.h"

#include "net/gbk.h"

namespace net {

void putCut(char* field, size_t size, std::string_view utf8) {
    std::memset(field, 0, size);
    if (size == 0) return;
    std::string g = toGbk(utf8);
    if (g.size() > size - 1) {
        size_t i = 0;
        while (i < g.size()) {
            // A byte of 0x81 or above with a byte after it starts a two-byte character, so the cut
            // never splits one. With size 4 only 3 bytes are free: of three two-byte characters,
            // one is kept and i stops at 2.
            const size_t step = static_cast<unsigned char>(g[i]) >= 0x81 && i + 1 < g.size() ? 2 : 1;
            if (i + step > size - 1) break;
            i += step;
        }
        g.resize(i);
    }
    std::memcpy(field, g.data(), g.size());
}

LogFont::LogFont() { setFace("宋体"); }

std::string LogFont::face() const { return fieldText(faceName, sizeof faceName); }

bool LogFont::setFace(std::string_view utf8) {
    putCut(faceName, sizeof faceName, utf8);
    // True only when the face fit uncut; on false the field still holds the cut text.
    return toGbk(utf8).size() < sizeof faceName;
}

// Compares all 60 bytes, including the zeros after the face name's NUL.
bool LogFont::operator==(const LogFont& o) const { return std::memcmp(this, &o, sizeof o) == 0; }

std::vector<std::string> cellRow(const CellRecord& r) {
    auto n = [](long long v) { return std::to_string(v); };
    const LogFont& f = r.font;
    return {n(r.mergeSame),       n(r.borderLeft),     n(r.borderTop),       n(r.borderRight),
            n(r.borderBottom),    n(r.subtotal),       n(r.pageStat),        n(r.total),
            n(r.align),           n(r.crText),         n(r.crBack),          n(r.left),
            n(r.top),             n(r.right),          n(r.bottom),          fieldText(r.text, sizeof r.text),
            n(r.dataSource),      fieldText(r.field, sizeof r.field),        n(f.height),
            n(f.width),           n(f.escapement),     n(f.orientation),     n(f.weight),
            n(f.italic),          n(f.underline),      n(f.strikeOut),       n(f.charSet),
            n(f.outPrecision),    n(f.clipPrecision),  n(f.quality),         n(f.pitchAndFamily),
            f.face(),             n(r.cellNo)};
}

} // namespace net
