// The workbook class checked against openpyxl: what we write must read back the same in a
// program we did not write, and what it writes (or a hand-made part it would not write, such
// as rich-text runs and inline strings) must read back the same in ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/excel/workbook.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory named from the process id and a rand() value. It is created when the object
// is built and removed with everything in it when the object leaves scope, so each test's files go
// with its TempDir.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps runs in different processes apart, and successive rand() calls vary
        // the name between TempDirs made in one process.
        path = fs::temp_directory_path() / ("tst_excel_" + std::to_string(::getpid()) + "_" + std::to_string(rand()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Runs a Python script with openpyxl on the system interpreter; its standard output.
std::string python(const fs::path& dir, const std::string& script) {
    // Every call writes to the same script.py in dir and overwrites the previous script. Scripts
    // find their files by replacing 'script.py' in sys.argv[0], so the name must stay as it is.
    fs::path file = dir / "script.py";
    // The temporary ofstream is flushed and closed at the end of this statement, before popen runs
    // the file. Each script gets the sys, json and openpyxl imports put in front of it.
    std::ofstream(file) << "import sys, json, openpyxl\n" << script;
    // "2>&1" folds a Python traceback into the returned text, so a failing script shows up as a
    // mismatch with the expected output.
    std::string cmd = "/usr/bin/python3 " + file.string() + " 2>&1";
    std::string out;
    // If popen fails, the result is an empty string, and any comparison with expected output then
    // fails.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose waits for the interpreter to exit; its exit status is not looked at, so the
        // printed text alone decides each check.
        pclose(p);
    }
    return out;
}

// Rows and columns are 1-based here: cell(x, 1, 1) is A1. The string starts empty, and
// GetItemVal's return value is dropped, so the helper yields whatever GetItemVal leaves in s.
std::string cell(const Workbook& x, int r, int c) {
    std::string s;
    x.GetItemVal(uint16_t(r), uint16_t(c), s);
    return s;
}

// One row's fields, each ending in NUL. The passed size also counts the implicit terminator. In
// the read-back the four texts land in columns A to D, and column E stays empty.
const char kRow[] = "张三\0"
                    "00123\0"
                    "110101199001011234\0"
                    "2026-01-05\0"
                    "\0";

// Builds a workbook from nothing with a two-row grouped header, a row of text and one more value.
// It then checks that openpyxl sees the same title, merges, value types, widths and number format.
TEST(Workbook, WrittenWorkbookReadsTheSameInOpenpyxl) {
    TempDir t;
    Workbook x("", 0);
    x.SetFilePath("");
    x.SetSheetName("人事信息");
    // With an empty file path, InitExce has nothing to read and still succeeds; the calls that
    // follow build the workbook.
    ASSERT_TRUE(x.InitExce());
    // With the "@" text format, every value reads back in openpyxl as str, so 00123 keeps its
    // zeros and 3.50 its trailing zero.
    x.SetNumberFormatLocal("@");
    x.SetFont("宋体", 1, 10);
    x.SetRowHigth(16);
    // Two groups, a lone grouped column and plain titles around them.
    ASSERT_TRUE(x.Exporthead("姓名,一|周,二|周,工号|基本,身份证号,入职日期", "80,40,40,75,145,40", ',', true));
    // The groups make the header two rows deep, so the data row goes to row 3.
    EXPECT_EQ(x.GetRowsCount(), 2);
    ASSERT_TRUE(x.InsertRowData({kRow, sizeof kRow}));
    ASSERT_TRUE(x.SetItemVal(3, 6, "3.50"));
    // The path has no extension; savedPath shows that ".xlsx" was added.
    ASSERT_TRUE(x.SaveAs((t.path / "out").string()));
    EXPECT_EQ(fs::path(x.savedPath()).filename(), "out.xlsx");

    // The script prints the sheet title, the sorted merge ranges, and rows 1 to 3 as type:value
    // with empty cells left blank. It then prints the widths of A and E and C3's number format.
    std::string out = python(t.path, R"(
wb = openpyxl.load_workbook(sys.argv[0].replace('script.py', 'out.xlsx'))
ws = wb.active
print(ws.title)
print(sorted(str(m) for m in ws.merged_cells.ranges))
for r in ws.iter_rows(min_row=1, max_row=3):
    print('|'.join('' if c.value is None else '%s:%s' % (type(c.value).__name__, c.value) for c in r))
print(ws.column_dimensions['A'].width, ws.column_dimensions['E'].width)
print(ws['C3'].number_format)
)");
    // Each expected width is the pixel width divided by 7, cut down to a multiple of 1/256. 80/7 =
    // 11.428… gives 11.42578125, and 145/7 = 20.714… gives 20.7109375.
    EXPECT_EQ(out, "人事信息\n"
                   "['A1:A2', 'B1:C1', 'E1:E2', 'F1:F2']\n"
                   "str:姓名|str:周||str:基本|str:身份证号|str:入职日期\n"
                   "|str:一|str:二|str:工号||\n"
                   "str:张三|str:00123|str:110101199001011234|str:2026-01-05||str:3.50\n"
                   // Stored widths carry the program's padding: 80 px is shown as 10.71 characters.
                   "11.42578125 20.7109375\n"
                   "@\n");
}

// Without the two-row flag, the group and title join in one header row with the group first: "一|周"
// becomes "周一", and no merge is made.
TEST(Workbook, FlatHeaderJoinsGroupAndTitle) {
    Workbook x;
    ASSERT_TRUE(x.InitExce());
    ASSERT_TRUE(x.Exporthead("姓名,一|周", "80,40", false, ','));
    EXPECT_EQ(x.GetRowsCount(), 1);
    EXPECT_EQ(cell(x, 1, 2), "周一");
    EXPECT_TRUE(x.merges().empty());
}

// Reads a workbook that openpyxl wrote with inline strings, numbers, a date, a datetime, a merge
// and a width. It also reads a copy whose cells point into a hand-made shared-string table; both
// must give the same values.
TEST(Workbook, ReadsWhatOpenpyxlWrites) {
    TempDir t;
    std::string out = python(t.path, R"(
import datetime, zipfile
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '员工'
ws.append(['工号', '姓名', '年龄', '工资', '入职日期'])
ws.append(['DZ0001', '王小明', 35, 4200.5, datetime.date(2025, 3, 1)])
ws.append(['00042', None, 1e16, -0.25, datetime.datetime(2025, 3, 1, 8, 30)])
ws.merge_cells('A5:C6')
ws['A5'] = '合并的说明'
ws.column_dimensions['B'].width = 25
d = sys.argv[0].replace('script.py', '')
wb.save(d + 'in.xlsx')
# Shared strings with rich-text runs and a phonetic run, which openpyxl itself does not write
# (it writes inline strings): A2 and a new F1 point into a table of our own.
sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
       '<si><r><t>DZ</t></r><r><rPr><b/></rPr><t>0001</t></r><rPh><t>x</t></rPh></si><si><t>备注</t></si></sst>')
zin = zipfile.ZipFile(d + 'in.xlsx')
zout = zipfile.ZipFile(d + 'rich.xlsx', 'w')
for item in zin.infolist():
    data = zin.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        data = data.replace(b'<c r="A2" t="inlineStr"><is><t>DZ0001</t></is></c>', b'<c r="A2" t="s"><v>0</v></c>')
        data = data.replace(b'</row>', b'<c r="F1" t="s"><v>1</v></c></row>', 1)
    if item.filename == '[Content_Types].xml':
        data = data.replace(b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                            b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    if item.filename == 'xl/_rels/workbook.xml.rels':
        data = data.replace(b'</Relationships>', b'<Relationship Id="rIdS" Target="sharedStrings.xml" Type="http://'
                            b'schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"/></Relationships>')
    zout.writestr(item, data)
zout.writestr('xl/sharedStrings.xml', sst.encode())
zout.close()
print('ok')
)");
    // A failed script would print its traceback here, so stopping now avoids opening files that
    // were never made.
    ASSERT_EQ(out, "ok\n");
    // In rich.xlsx, A2's two runs must join to the same text as the inline string, and the
    // phonetic run must not add its text.
    for (const char* file : {"in.xlsx", "rich.xlsx"}) {
        SCOPED_TRACE(file);
        Workbook x;
        x.SetFilePath((t.path / file).string());
        // An empty sheet name opens the first sheet, as sheetName() then reports.
        x.SetSheetName("");
        ASSERT_TRUE(x.InitExce()) << x.errorText();
        EXPECT_EQ(x.sheetName(), "员工");
        EXPECT_EQ(x.GetRowsCount(), 6);
        EXPECT_EQ(cell(x, 1, 2), "姓名");
        EXPECT_EQ(cell(x, 2, 1), "DZ0001");
        EXPECT_EQ(cell(x, 2, 2), "王小明");
        // The expected number texts show the shortest form: 35 with no decimals, 4200.5, 1e16 as
        // "1e+16" and -0.25.
        EXPECT_EQ(cell(x, 2, 3), "35");
        EXPECT_EQ(cell(x, 2, 4), "4200.5");
        // A date with no time part reads as the date alone; the datetime in E3 adds " 08:30:00".
        EXPECT_EQ(cell(x, 2, 5), "2025-03-01");
        EXPECT_EQ(cell(x, 3, 1), "00042");
        // An empty cell reads as an empty string.
        EXPECT_EQ(cell(x, 3, 2), "");
        EXPECT_EQ(cell(x, 3, 3), "1e+16");
        EXPECT_EQ(cell(x, 3, 4), "-0.25");
        EXPECT_EQ(cell(x, 3, 5), "2025-03-01 08:30:00");
        EXPECT_EQ(cell(x, 5, 1), "合并的说明");
        // Merge bounds are 1-based and inclusive: A5:C6 gives row2 6 and col2 3.
        ASSERT_EQ(x.merges().size(), 1u);
        EXPECT_EQ(x.merges()[0].row2, 6);
        EXPECT_EQ(x.merges()[0].col2, 3);
        EXPECT_DOUBLE_EQ(x.columnWidth(2), 25);
    }
    // Only rich.xlsx has F1, which points at the second shared string, so it is checked outside
    // the loop.
    Workbook rich;
    rich.SetFilePath((t.path / "rich.xlsx").string());
    ASSERT_TRUE(rich.InitExce());
    EXPECT_EQ(cell(rich, 1, 6), "备注");
}

// An opened workbook with one changed cell is saved with an empty path, back over the file it came
// from. openpyxl must then see every other cell unchanged, the number 123 included.
TEST(Workbook, MarkingKeepsEveryOtherCell) {
    TempDir t;
    ASSERT_EQ(python(t.path, R"(
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['工号', '姓名', '部门'])
ws.append(['DZ0001', '张三', '财务部'])
ws.append([123, '李四', '不存在的部门'])
wb.save(sys.argv[0].replace('script.py', 'book.xlsx'))
print('ok')
)"),
              "ok\n");
    const std::string path = (t.path / "book.xlsx").string();
    {
        Workbook x;
        x.SetFilePath(path);
        ASSERT_TRUE(x.InitExce());
        ASSERT_TRUE(x.SetItemVal(3, 3, "(Error:No)不存在的部门"));
        // An empty path saves to the file the workbook was opened from, as savedPath confirms.
        ASSERT_TRUE(x.SaveAs(""));
        EXPECT_EQ(x.savedPath(), path);
    }
    EXPECT_EQ(python(t.path, R"(
ws = openpyxl.load_workbook(sys.argv[0].replace('script.py', 'book.xlsx')).active
for r in ws.iter_rows():
    print(','.join(str(c.value) for c in r))
)"),
              "工号,姓名,部门\nDZ0001,张三,财务部\n123,李四,(Error:No)不存在的部门\n");
}

// A workbook of one sheet whose worksheet part is given as it stands (columns, rows and what
// follows them), for the shapes no spreadsheet program writes but a damaged or hostile file may
// hold. Style 1 is a built-in date format.
std::string writeRawBook(const fs::path& dir, const std::string& cols, const std::string& rows,
                         const std::string& tail) {
    // The static counter gives each call a fresh archive name (raw1.xlsx, raw2.xlsx, …), while
    // sheet.xml and script.py are overwritten on each call.
    static int n = 0;
    const std::string name = "raw" + std::to_string(++n) + ".xlsx";
    // The temporary stream closes at the end of the statement, so sheet.xml is complete before the
    // script zips it.
    std::ofstream(dir / "sheet.xml") << "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                     << cols << "<sheetData>" << rows << "</sheetData>" << tail << "</worksheet>";
    // The script's first line puts the archive name into a Python variable. The archive then holds
    // workbook.xml, its relationships, styles.xml and the sheet. Style index 1 uses built-in
    // format id 14.
    EXPECT_EQ(python(dir, "name = '" + name + R"('
import zipfile
d = sys.argv[0].replace('script.py', '')
ns = 'http://schemas.openxmlformats.org/'
z = zipfile.ZipFile(d + name, 'w')
z.writestr('xl/workbook.xml', '<workbook xmlns="' + ns + 'spreadsheetml/2006/main" xmlns:r="' + ns +
           'officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
rel = '<Relationship Id="%s" Type="' + ns + 'officeDocument/2006/relationships/%s" Target="%s"/>'
z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="' + ns + 'package/2006/relationships">' +
           rel % ('rId1', 'worksheet', 'worksheets/sheet1.xml') + rel % ('rId2', 'styles', 'styles.xml') + '</Relationships>')
z.writestr('xl/styles.xml', '<styleSheet xmlns="' + ns + 'spreadsheetml/2006/main"><cellXfs count="2">'
           '<xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>')
z.write(d + 'sheet.xml', 'xl/worksheets/sheet1.xml')
z.close()
print('ok')
)"),
              "ok\n");
    // The path is returned even if the script failed; the EXPECT above reports that, and opening
    // the file then fails.
    return (dir / name).string();
}

TEST(Workbook, HostileCellsAndRangesReadSafely) {
    TempDir t;
    struct Case {
        const char* what;
        std::string cols, rows, tail;
        bool opens;
        // The defaults let refused cases give only what, cols, rows, tail and opens.
        std::string a1 = "", b1 = "";       // the texts of cells A1 and B1 when it opens
        double widthA = 0, widthLast = 0;   // the widths of column A and of column 1 025
    };
    // Worked cases: a value of 45658.5 in the date style reads as a date, and its .5 becomes the
    // 12:00:00 time. 1e300 stays the number text "1e+300". Width 9 on a column range up to the
    // integer limit reaches columns 1 and 1025 but not 1026. A range that starts at the integer
    // limit leaves every width 0.
    const Case cases[] = {
        {"plain", "", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c><c r="B1"><v>2</v></c></row>)", "",
         true, "x", "2"},
        // 4 294 967 298 in column letters and 4 294 967 297 in digits: both once wrapped round
        // to a small cell (column B, row 1) and were taken as it.
        {"column letters past the limit", "", R"(<row r="1"><c r="MWLQKWX1"><v>1</v></c></row>)", "", false},
        {"row digits past the limit", "", R"(<row r="1"><c r="B4294967297"><v>1</v></c></row>)", "", false},
        {"merge reference past the limit", "", R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
         R"(<mergeCells><mergeCell ref="A1:MWLQKWX1"/></mergeCells>)", true, "1", ""},
        // Dates exist from the epoch to the year 9999; other numbers in a date style stay numbers.
        {"dates in and out of range", "",
         R"(<row r="1"><c r="A1" s="1"><v>45658.5</v></c><c r="B1" s="1"><v>1e300</v></c></row>)", "", true,
         "2025-01-01 12:00:00", "1e+300"},
        {"negative date and the last one", "",
         R"(<row r="1"><c r="A1" s="1"><v>-1</v></c><c r="B1" s="1"><v>2958465</v></c></row>)", "", true, "-1",
         "9999-12-31"},
        // A range is cut at 1 025 columns; a bound at the integer limit once overflowed the cut.
        {"range over every column", R"(<cols><col min="1" max="2147483647" width="9"/></cols>)",
         R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "", true, "1", "", 9, 9},
        {"range starting at the integer limit",
         R"(<cols><col min="2147483647" max="2147483647" width="9"/><col min="99999999999" width="7"/></cols>)",
         R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "", true, "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workbook x;
        x.SetFilePath(writeRawBook(t.path, c.cols, c.rows, c.tail));
        x.SetSheetName("");
        // One case going wrong should not hide how the others went.
        const bool opened = x.InitExce();
        EXPECT_EQ(opened, c.opens) << x.errorText();
        // When opening did not go as expected, the cell checks would mean nothing, so the loop
        // moves to the next case.
        if (opened != c.opens) continue;
        if (!c.opens) {
            // Both refused cases must report the same invalid-cell-position text.
            EXPECT_EQ(x.errorText(), "单元格位置无效");
            continue;
        }
        EXPECT_EQ(cell(x, 1, 1), c.a1);
        EXPECT_EQ(cell(x, 1, 2), c.b1);
        // Even the case with an over-limit merge reference must open with no merges at all.
        EXPECT_TRUE(x.merges().empty());
        EXPECT_DOUBLE_EQ(x.columnWidth(1), c.widthA);
        // Column 1025 is the last one a width can reach; 1026 must read 0 in every case.
        EXPECT_DOUBLE_EQ(x.columnWidth(1025), c.widthLast);
        EXPECT_DOUBLE_EQ(x.columnWidth(1026), 0);
    }
}

// A missing file, an .xlsx that is not a zip and an .xls that is not a workbook must each fail to
// open with a non-empty error text. A write after that must fail too.
TEST(Workbook, RefusesWhatItCannotRead) {
    TempDir t;
    std::ofstream(t.path / "fake.xlsx") << "not a zip";
    std::ofstream(t.path / "fake.xls") << "not a workbook";
    struct Case {
        std::string path, sheet;
    };
    const Case cases[] = {
        {(t.path / "missing.xlsx").string(), ""},
        {(t.path / "fake.xlsx").string(), ""},
        {(t.path / "fake.xls").string(), ""},
    };
    for (const auto& c : cases) {
        Workbook x;
        x.SetFilePath(c.path);
        x.SetSheetName(c.sheet);
        EXPECT_FALSE(x.InitExce()) << c.path;
        EXPECT_FALSE(x.errorText().empty());
        std::string s;
        EXPECT_FALSE(x.SetItemVal(1, 1, "x"));
    }
}

// Show saves the workbook in the document directory under its constructor name plus ".xlsx" and
// hands the path to the opener. Here the opener is a lambda that only records the path.
TEST(Workbook, ShowSavesUnderTheNameAndOpens) {
    TempDir t;
    Workbook::setDocumentDir(t.path.string());
    std::string opened;
    // The lambda captures the local opened by reference, so it must not be called after this test
    // returns.
    Workbook::setOpener([&](const std::string& p) {
        opened = p;
        return true;
    });
    Workbook x("信息导入模板", 0);
    ASSERT_TRUE(x.InitExce());
    // Two texts packed as one row, each ending in NUL; sizeof counts the last terminator too.
    const char row[] = "工号\0姓名\0";
    ASSERT_TRUE(x.InsertRowData({row, sizeof row}));
    ASSERT_TRUE(x.Show(1));
    EXPECT_EQ(opened, (t.path / "信息导入模板.xlsx").string());
    EXPECT_TRUE(fs::exists(opened));
    // The opener and document directory are set for every Workbook. Resetting them keeps later
    // tests from calling this lambda or saving into a removed directory.
    Workbook::setOpener(nullptr);
    Workbook::setDocumentDir("");
}

} // namespace

namespace {
// Reads the file in binary mode so byte comparisons see its exact contents; a file that cannot be
// opened gives an empty string.
std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// A user's workbook of several sheets, with formulas, fills, fonts, widths and merges: the marks
// go into a copy that differs from it in the marked cells' values only, and the workbook itself
// is left byte for byte as it was.
TEST(Workbook, MarkedCopyChangesOnlyTheMarkedCells) {
    TempDir t;
    // The script builds three sheets with formulas, fills, a bold coloured font, a column width, a
    // number format on an empty cell and a merge.
    ASSERT_EQ(python(t.path, R"py(
from openpyxl.styles import PatternFill, Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '人员'
ws.append(['工号', '姓名', '部门', '姓名长度'])
ws.append(['DZ0001', '张三', '财务部', '=LEN(B2)'])
ws.append(['DZ0002', '李四', '不存在的部门', '=LEN(B3)'])
ws['A1'].fill = PatternFill('solid', fgColor='FFFF00')
ws['B3'].font = Font(bold=True, color='FF0000')
ws['C3'].fill = PatternFill('solid', fgColor='00B0F0')
ws.column_dimensions['B'].width = 30
ws['E5'].number_format = '0.00'
s2 = wb.create_sheet('汇总')
s2['A1'] = '人数'
s2['B1'] = "=COUNTA('人员'!A2:A100)"
s2.merge_cells('A3:C3')
s2['A3'] = '合并说明'
s2['A3'].fill = PatternFill('solid', fgColor='C0C0C0')
s3 = wb.create_sheet('说明')
s3['A1'] = '请勿修改本页'
wb.save(sys.argv[0].replace('script.py', 'book.xlsx'))
print('ok')
)py"),
              "ok\n");
    const fs::path book = t.path / "book.xlsx";
    // The bytes are taken before opening, so the later comparisons show that neither opening nor
    // saving the copy touched the workbook.
    const std::string original = fileBytes(book);
    Workbook x;
    x.SetFilePath(book.string());
    ASSERT_TRUE(x.InitExce());
    ASSERT_EQ(x.sheetName(), "人员");
    // An existing styled cell, a formula cell, an empty styled cell, and cells in a column and a
    // row the sheet does not have yet.
    x.SetItemVal(3, 3, "(Error:No)不存在的部门");
    // D3 holds a formula, which the mark replaces with text.
    x.SetItemVal(3, 4, "(Error:No)2");
    // E5 has only the 0.00 number format and no value.
    x.SetItemVal(5, 5, "(Error:No)");
    // Column G is beyond the sheet's last column.
    x.SetItemVal(2, 7, "(Error:len)G2");
    // Row 9 is beyond the sheet's last row.
    x.SetItemVal(9, 1, "(Error:No)");
    const fs::path copy = t.path / "book (导入标记).xlsx";
    ASSERT_TRUE(x.SaveMarkedCopy(copy.string())) << x.errorText();
    EXPECT_EQ(x.savedPath(), copy.string());
    EXPECT_EQ(fileBytes(book), original);
    // Saving the copy over the workbook itself is refused.
    EXPECT_FALSE(x.SaveMarkedCopy(book.string()));
    EXPECT_EQ(fileBytes(book), original);

    // Over every sheet, the script looks at each coordinate found in either book. A value must
    // equal the mark where one was set and the original elsewhere. Font, fill, border, alignment,
    // number format and protection are compared by repr, and so are the column widths and merges.
    // An empty list means no difference.
    EXPECT_EQ(python(t.path, R"(
d = sys.argv[0].replace('script.py', '')
a = openpyxl.load_workbook(d + 'book.xlsx')
b = openpyxl.load_workbook(d + 'book (导入标记).xlsx')
marks = {('人员', 'C3'): '(Error:No)不存在的部门', ('人员', 'D3'): '(Error:No)2', ('人员', 'E5'): '(Error:No)',
         ('人员', 'G2'): '(Error:len)G2', ('人员', 'A9'): '(Error:No)'}
print(a.sheetnames == b.sheetnames)
bad = []
for name in a.sheetnames:
    sa, sb = a[name], b[name]
    coords = {c.coordinate for row in sa.iter_rows() for c in row} | {c.coordinate for row in sb.iter_rows() for c in row}
    for co in sorted(coords):
        ca, cb = sa[co], sb[co]
        want = marks.get((name, co), ca.value)
        if cb.value != want: bad.append((name, co, 'value', ca.value, cb.value))
        for attr in ('font', 'fill', 'border', 'alignment', 'number_format', 'protection'):
            if repr(getattr(ca, attr)) != repr(getattr(cb, attr)): bad.append((name, co, attr))
    if {k: v.width for k, v in sa.column_dimensions.items()} != {k: v.width for k, v in sb.column_dimensions.items()}:
        bad.append((name, 'widths'))
    if sorted(map(str, sa.merged_cells.ranges)) != sorted(map(str, sb.merged_cells.ranges)): bad.append((name, 'merges'))
print(bad)
)"),
              "True\n[]\n");
    // And the copy reads back in our own reader as the import saw it.
    Workbook y;
    // Reading the copy back shows the marked cell with its mark and an unmarked cell as it was.
    y.SetFilePath(copy.string());
    ASSERT_TRUE(y.InitExce());
    EXPECT_EQ(cell(y, 3, 3), "(Error:No)不存在的部门");
    EXPECT_EQ(cell(y, 2, 2), "张三");
}

// Numbers and dates written as such read back as numbers and dates elsewhere; texts that only
// look like them are refused as such and stay texts.
TEST(Workbook, NumbersAndDatesAreWrittenAsSuch) {
    TempDir t;
    Workbook x;
    ASSERT_TRUE(x.InitExce());
    // The text format is set, yet the openpyxl check below shows numbers and dates stored as typed
    // values, not as text.
    x.SetNumberFormatLocal("@");
    EXPECT_TRUE(x.SetItemNumber(1, 1, "1234.5"));
    EXPECT_TRUE(x.SetItemNumber(1, 2, "-7"));
    EXPECT_TRUE(x.SetItemDate(1, 3, "2026-10-07"));
    EXPECT_TRUE(x.SetItemDate(1, 4, "2024-02-29"));
    EXPECT_TRUE(x.SetItemDate(1, 5, "1900-03-01"));
    // Each of these must be refused: empty, trailing letters, hex, nan, inf, a bare exponent and
    // an id.
    for (const char* notNumber : {"", "12a", "0x10", "nan", "inf", "1e", "DZ0001"})
        EXPECT_FALSE(x.SetItemNumber(2, 1, notNumber)) << notNumber;
    // Each of these must be refused: a leap day in a non-leap year, month 13, a date with a time,
    // digits without dashes, and a day in 1899.
    for (const char* notDate : {"2023-02-29", "2026-13-01", "2026-10-07 08:00:00", "20261007", "1899-12-31"})
        EXPECT_FALSE(x.SetItemDate(2, 2, notDate)) << notDate;
    // Reading the cell back gives the same dashed text it was given.
    EXPECT_EQ(cell(x, 1, 3), "2026-10-07");
    const std::string path = (t.path / "typed.xlsx").string();
    ASSERT_TRUE(x.SaveAs(path));
    // repr of a str would carry quotes, so the unquoted '1234.5' and '-7' show that openpyxl got
    // numbers. The dates come back as datetimes at midnight, and C1 has a date format.
    EXPECT_EQ(python(t.path, R"(
ws = openpyxl.load_workbook(sys.argv[0].replace('script.py', 'typed.xlsx')).active
print([repr(c.value) for c in ws[1]])
print(ws['C1'].is_date)
)"),
              "['1234.5', '-7', 'datetime.datetime(2026, 10, 7, 0, 0)', 'datetime.datetime(2024, 2, 29, 0, 0)', "
              "'datetime.datetime(1900, 3, 1, 0, 0)']\nTrue\n");
}
