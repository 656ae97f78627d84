// The workbook reader. Most of its parsing is of the XML parts inside the zip, which random
// bytes would never reach through the zip layer, so the input is usually the parts themselves
// (sheet, shared strings, styles, split at NULs) packed into a real workbook; with bit 0 of the
// first byte set it is the file itself, for the zip layer and the part lookup.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/excel/workbook.h"

namespace {

const char kWorkbook[] =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kRels[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

std::string path() {
    static const std::string p = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/virud-fuzz-xlsx-" + std::to_string(::getpid()) + ".xlsx";
    }();
    return p;
}

bool add(zip_t* z, const char* name, std::string_view bytes) {
    // The archive is written at zip_close, while the input is still alive.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (!src) return false;
    const zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    if (i < 0) {
        zip_source_free(src);
        return false;
    }
    // Stored, not deflated: a deflater's quarter-megabyte of state per part was most of what an
    // input cost. The seeds and the raw-file inputs still bring deflated parts to the reader.
    return zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::remove(path().c_str());
    if (data[0] & 1) {
        FILE* f = std::fopen(path().c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    } else {
        std::vector<std::string_view> parts;
        size_t b = 0;
        for (int i = 0; i < 2; ++i) {
            size_t e = input.find('\0', b);
            if (e == std::string_view::npos) break;
            parts.push_back(input.substr(b, e - b));
            b = e + 1;
        }
        parts.push_back(input.substr(std::min(b, input.size())));
        int err = 0;
        zip_t* z = zip_open(path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!z) std::abort();
        add(z, "xl/workbook.xml", kWorkbook);
        add(z, "xl/_rels/workbook.xml.rels", kRels);
        add(z, "xl/worksheets/sheet1.xml", parts[0]);
        if (parts.size() > 1) add(z, "xl/sharedStrings.xml", parts[1]);
        if (parts.size() > 2) add(z, "xl/styles.xml", parts[2]);
        if (zip_close(z) != 0) std::abort();
    }
    Workbook x("", 0);
    x.SetFilePath(path());
    x.SetSheetName("");
    if (x.InitExce()) {
        const int rows = x.GetRowsCount(), cols = x.GetColumnsCount();
        std::string out;
        for (int r = 1; r <= rows && r <= 64; ++r)
            for (int c = 1; c <= cols && c <= 64; ++c) x.GetItemVal(uint16_t(r), uint16_t(c), out);
        x.GetItemVal(0xFFFF, 0xFFFF, out);
    }
    return 0;
}
