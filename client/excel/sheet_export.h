#pragma once
// Exporting records to a workbook: the rows a list shows now, or every row of an export
// template for the view's filter; and the template requests of the export page.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace core {

struct ClientContext;
class RowTable;

struct ExportOptions {
    bool grouped = true; // keep two-level headers
    bool colour = false; // colour the group bands
    bool show = true;    // open the saved workbook
};

// The view's list as it is now. widths: each column's width in pixels, joined by ",".
// true when the workbook was written (and shown).
bool ExportRows(ClientContext& ctx, const RowTable& rows, const std::string& sheetName, const std::string& widths,
                const ExportOptions& opt, std::string* savedPath = nullptr);

// Every row of the view's query with its filter, every page of it, with the columns of the
// view's list. progress hears the rows fetched so far and returns false to stop.
bool ExportViewQuery(ClientContext& ctx, uint16_t viewType, const std::string& condition, const RowTable& columns,
                     const std::string& sheetName, const std::string& widths, const ExportOptions& opt,
                     std::string* savedPath = nullptr, const std::function<bool(int rows)>& progress = {});

// Rows arrive one per packet; the callback hears how many were written and returns false to
// stop writing (the rest of the chain is still read).
using ExportProgress = std::function<bool(int rows)>;
struct TemplateExportResult {
    bool written = false;
    int rows = 0;
    bool cancelled = false;
    std::string savedPath;
};
TemplateExportResult ExportTemplate(ClientContext& ctx, uint16_t viewType, int32_t templateId,
                                    const std::string& templateName, const std::string& condition,
                                    const ExportOptions& opt, const ExportProgress& progress = {});

// The export page's requests. Each returns the chain result (1 ok, 0 lost, -1 server error)
// or the reply status, and reports like the page does.
int FetchExportFields(ClientContext& ctx, uint16_t viewType, RowTable& into);
int FetchExportTemplates(ClientContext& ctx, uint16_t viewType, std::vector<std::pair<std::string, int32_t>>& out);
int FetchTemplateFieldIds(ClientContext& ctx, int32_t templateId, std::string& ids);
// The new template's id, -1 on an error, -2 when the name exists.
int SaveExportTemplate(ClientContext& ctx, uint16_t viewType, const std::string& name, const std::string& ids);
int RenameExportTemplate(ClientContext& ctx, uint16_t viewType, int32_t templateId, const std::string& name);
int ChangeExportTemplate(ClientContext& ctx, int32_t templateId, const std::string& ids);

// The page's own name rules: "" when the name may be used, else the tip to show.
std::string CheckTemplateName(const std::string& trimmedName);

} // namespace core
