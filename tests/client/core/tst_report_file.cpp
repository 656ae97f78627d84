/*
 * Tests the .rep template format and the conversions around it. WriteRepBytes and ReadRepBytes,
 * and their file versions, store the report settings in a 92-byte header followed by fixed-size
 * cell records. CellToRow and CellFromRow turn a cell into a list of texts and back. The
 * Make*Record and *FromRecord pairs pack cells, parameters and sort rules into fixed-size records.
 * Cell coordinates are stored relative to the canvas origin held in the settings, are shifted by
 * the reader's origin, and are clamped at the ends of the int32 range. Cells read from a file come
 * back without their binding, and texts are stored in GBK inside fixed-size fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "client/core/report_model.h"
#include "net/gbk.h"

using namespace report;

namespace {

// The process id in the name keeps concurrent runs of this test binary on separate files.
std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("dozuv-rep-") + std::to_string(::getpid()) + name))
        .string();
}

// Most fields hold non-default values, so a round trip that drops or swaps a field shows up as a
// mismatch.
DesignCell boundCell() {
    DesignCell c;
    c.rcCell = {130, 220, 250, 245};
    c.nCellNo = 7;
    c.nDataSourceId = 3;
    c.strField = "EmpName";
    c.strText = "姓名";
    c.bMergeSame = 1;
    c.bBorderTop = 0;
    c.nSubtotalFunc = StatCount;
    c.nPageStatFunc = StatMax;
    c.nTotalFunc = StatSum;
    c.nAlign = 2;
    c.crText = Rgb(200, 10, 20);
    c.crBack = Rgb(1, 2, 3);
    c.lfFont.height = 18;
    c.lfFont.weight = 700;
    c.lfFont.italic = 1;
    c.lfFont.setFace("黑体");
    return c;
}

} // namespace

TEST(RepFile, EmptyTemplateIs92BytesAndKeepsItsSettings) {
    ReportSettings s;
    s.paper = 5;
    s.landscape = 1;
    // applyPaper derives the page size in millimetres from paper and landscape. Paper 5 in
    // landscape gives 210 by 148.
    s.applyPaper();
    s.headerLine = 120;
    s.footerLine = 33;
    s.headerDisplay = 2;
    s.footerDisplay = 2;
    s.autoHeight = 1;
    s.mode = 1;
    s.reportName = "  空报表 ";
    // With no cells the written bytes are only the header, so every setting checked below comes
    // from those 92 bytes.
    const std::string bytes = WriteRepBytes(s, {});
    ASSERT_EQ(bytes.size(), 92u);

    ReportSettings back;
    std::vector<DesignCell> cells;
    ASSERT_EQ(ReadRepBytes(bytes, back, cells), RepRead::ok);
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(back.paper, 5);
    EXPECT_EQ(back.landscape, 1);
    EXPECT_EQ(back.pageWidthMm, 210);
    EXPECT_EQ(back.pageHeightMm, 148);
    EXPECT_EQ(back.headerLine, 120);
    EXPECT_EQ(back.footerLine, 33);
    EXPECT_EQ(back.headerDisplay, 2);
    EXPECT_EQ(back.footerDisplay, 2);
    EXPECT_EQ(back.autoHeight, 1);
    EXPECT_EQ(back.mode, 1);
    // The name comes back with its surrounding spaces removed.
    EXPECT_EQ(back.reportName, "空报表");
}

TEST(RepFile, LongestNameAndTextSurviveAndLongerOnesAreCutAtACharacter) {
    ReportSettings s;
    // In this test, 40 bytes of name and 59 bytes of text are the longest that come back whole.
    s.reportName = std::string(40, 'N');
    DesignCell c;
    c.nCellNo = 1;
    c.strText = std::string(59, 'T');
    std::vector<DesignCell> cells{c};
    ReportSettings back;
    std::vector<DesignCell> read;
    ASSERT_EQ(ReadRepBytes(WriteRepBytes(s, cells), back, read), RepRead::ok);
    EXPECT_EQ(back.reportName, s.reportName);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].strText, c.strText);

    // Over-long texts never overflow their field and never end in half a character.
    s.reportName = std::string(39, 'N') + "名";
    cells[0].strText = std::string(58, 'T') + "字";
    read.clear();
    ASSERT_EQ(ReadRepBytes(WriteRepBytes(s, cells), back, read), RepRead::ok);
    EXPECT_EQ(back.reportName, std::string(39, 'N'));
    EXPECT_EQ(read[0].strText, std::string(58, 'T'));
}

TEST(RepFile, BindingsAreDroppedAndPlacesKeptAcrossOrigins) {
    ReportSettings writer;
    writer.originX = 100;
    writer.originY = 100;
    const DesignCell c = boundCell();
    ReportSettings reader;
    reader.originX = 40;
    reader.originY = 70;
    std::vector<DesignCell> read;
    ASSERT_EQ(ReadRepBytes(WriteRepBytes(writer, {c}), reader, read), RepRead::ok);
    ASSERT_EQ(read.size(), 1u);
    DesignCell expect = c;
    expect.nDataSourceId = -1;
    expect.strField.clear();
    // The selection flag is not stored.
    expect.bSelected = 0;
    // The shift is the reader's origin minus the writer's: (40 - 100, 70 - 100) = (-60, -30). The
    // stored left is 130 - 100 = 30 and is read back as 30 + 40 = 70.
    expect.rcCell = c.rcCell.moved(-60, -30);
    EXPECT_EQ(read[0], expect);
}

TEST(RepFile, RecordLayoutMatchesTheFile) {
    DesignCell c = boundCell();
    const CellRecord r = MakeCellRecord(c, 100, 100);
    // The record is read as raw bytes at fixed offsets to pin its layout. The flags are single
    // bytes at the start, and memcpy reads the 32-bit fields in host byte order. The cell number
    // is at 16, the page-relative left at 48, and the font block at 64, starting with its height
    // and holding the face name 28 bytes in. The text is at 124 and the field name at 184, and the
    // texts are NUL-terminated.
    const auto* b = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(b[0], 1);  // merge
    EXPECT_EQ(b[2], 0);  // top border off
    int32_t v;
    std::memcpy(&v, b + 16, 4);
    EXPECT_EQ(v, 7); // cell number
    std::memcpy(&v, b + 48, 4);
    EXPECT_EQ(v, 30); // left relative to the page
    std::memcpy(&v, b + 64, 4);
    EXPECT_EQ(v, 18); // font height
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 64 + 28)), net::toGbk("黑体"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 124)), net::toGbk("姓名"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 184)), "EmpName");
}

TEST(RepFile, ExportOverALongerFileKeepsItsTailAndImportReadsCount) {
    const std::string path = tempPath("tail.rep");
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string(2000, 'x');
    }
    ReportSettings s;
    DesignCell c;
    c.nCellNo = 1;
    // The file is written in place without truncation, so after two cells over 2000 bytes it keeps
    // its size and its trailing bytes.
    ASSERT_TRUE(WriteRepFile(path, s, {c, c}));
    EXPECT_EQ(std::filesystem::file_size(path), 2000u);
    ReportSettings back;
    std::vector<DesignCell> cells;
    // A return of 1 is success. Exactly the count announced in the header is read, and the
    // trailing filler is ignored.
    EXPECT_EQ(ReadRepFile(path, back, cells), 1);
    EXPECT_EQ(cells.size(), 2u);

    // A file shorter than its count announces keeps the cells read so far.
    std::filesystem::resize_file(path, 92 + 444 + 100);
    cells.clear();
    EXPECT_EQ(ReadRepFile(path, back, cells), -1);
    EXPECT_EQ(cells.size(), 1u);
    std::filesystem::remove(path);
    // A missing file gives 0, which is distinct from the -1 of a truncated file.
    EXPECT_EQ(ReadRepFile(path, back, cells), 0);
}

TEST(RepFile, FileNameTakesTheRepExtension) {
    struct Case { const char* in; const char* out; };
    // An extension of .rep in either case is kept, and any other extension is replaced. A dot in a
    // directory name is not taken for an extension.
    const Case cases[] = {{"/tmp/a", "/tmp/a.rep"}, {"/tmp/a.REP", "/tmp/a.REP"}, {"/tmp/a.txt", "/tmp/a.rep"},
                          {"/tmp/v1.2/a", "/tmp/v1.2/a.rep"}};
    for (const Case& c : cases) EXPECT_EQ(RepFileName(c.in), c.out) << c.in;
}

TEST(RepFile, PaperSizesFollowOrientationExceptCustom) {
    ReportSettings s;
    s.paper = 5;
    s.applyPaper();
    EXPECT_EQ(s.pageWidthMm, 148);
    EXPECT_EQ(s.pageHeightMm, 210);
    s.landscape = 1;
    s.applyPaper();
    EXPECT_EQ(s.pageWidthMm, 210);
    EXPECT_EQ(s.pageHeightMm, 148);
    // With paper 0 the size becomes 150 by 250, and landscape, which is still set, does not swap
    // it.
    s.paper = 0;
    s.applyPaper();
    EXPECT_EQ(s.pageWidthMm, 150);
    EXPECT_EQ(s.pageHeightMm, 250);
}

TEST(RepRows, CellRowRoundTripAndFlagTexts) {
    const DesignCell c = boundCell();
    DesignCell back;
    // At origin 0 the row round trip keeps the binding, unlike the file, and drops only the
    // selection flag.
    ASSERT_TRUE(CellFromRow(CellToRow(c), 0, 0, back));
    DesignCell expect = c;
    expect.bSelected = 0;
    EXPECT_EQ(back, expect);

    auto row = CellToRow(c);
    // The texts 0, empty, yes and 2 all read as an unset merge flag. Only the text CellToRow
    // writes for 1 reads as set, as the round trip above shows.
    for (const char* t : {"0", "", "yes", "2"}) {
        row[0] = t;
        ASSERT_TRUE(CellFromRow(row, 0, 0, back));
        EXPECT_EQ(back.bMergeSame, 0) << t;
    }
    // A row one text short is rejected.
    row.pop_back();
    EXPECT_FALSE(CellFromRow(row, 0, 0, back));
}

TEST(RepRecords, ParametersAndSortRules) {
    Parameter p{12, 4, "EmpName", "姓名", "A", "B", "字符"};
    // The record takes the report id passed in and leaves extraB empty, so extraA survives the
    // round trip and extraB does not.
    const ParameterRecord r = MakeParameterRecord(p, 9);
    EXPECT_EQ(r.reportId, 9);
    EXPECT_EQ(r.extraB[0], 0) << "extra text B is not saved";
    const Parameter back = ParameterFromRecord(r);
    EXPECT_EQ(back.name, "EmpName");
    EXPECT_EQ(back.description, "姓名");
    EXPECT_EQ(back.extraA, "A");
    EXPECT_EQ(back.dataType, "字符");

    // The first field comes back as descending and the third as fieldId.
    SortRule o{1, 4, 12, "EmpName", "姓名"};
    const SortRule ob = OrderFromRecord(MakeOrderRecord(o));
    EXPECT_EQ(ob.descending, 1);
    EXPECT_EQ(ob.fieldId, 12);
    EXPECT_EQ(ob.description, "姓名");
}

// A file or a peer may hold coordinates at the ends of the range; moved by the canvas origin
// they stay at that end instead of wrapping round to the other side of the canvas.
TEST(RepRecords, CoordinatesAtTheEdgeOfTheRangeStayThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t stored;
        int origin;
        int32_t shown;
        int32_t writtenBack; // the shown cell written with the origin the other way round
    };
    // kMax - 5 plus an origin of 10 would exceed the int32 range, so it is held at kMax. In the
    // last case 5 + 100 = 105 on reading, and writing with origin -100 gives 105 + 100 = 205.
    for (const Case& k : {Case{kMax, 100, kMax, kMax}, Case{kMax - 5, 10, kMax, kMax}, Case{kMin, -100, kMin, kMin},
                          Case{5, 100, 105, 205}}) {
        SCOPED_TRACE(k.stored);
        CellRecord r = MakeCellRecord(DesignCell{}, 0, 0);
        r.left = r.top = r.right = r.bottom = k.stored;
        const DesignCell c = CellFromRecord(r, k.origin, k.origin);
        EXPECT_EQ(c.rcCell.left, k.shown);
        EXPECT_EQ(c.rcCell.bottom, k.shown);
        // A row of 33 texts with the four coordinates at indexes 11 to 14. CellFromRow clamps the
        // same way as CellFromRecord.
        std::vector<std::string> row(33, "0");
        row[11] = row[12] = row[13] = row[14] = std::to_string(k.stored);
        DesignCell fromRow;
        ASSERT_TRUE(CellFromRow(row, k.origin, k.origin, fromRow));
        EXPECT_EQ(fromRow.rcCell.top, k.shown);
        // Written back from the far edge, the record does not wrap either.
        EXPECT_EQ(MakeCellRecord(c, -k.origin, -k.origin).right, k.writtenBack);
    }
}
