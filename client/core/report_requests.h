#pragma once
// Every request the report windows make: saving and loading templates, the data of a preview,
// the data-source catalogue, the report center and the SQL editor. Windows call these and show
// what they return; outcomes are reported through the connection's sink.
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/report_fill.h"
#include "client/core/report_model.h"
#include "net/connection.h"
#include "net/rowstream.h"

namespace report {

// Sends the template in its seven steps; 1 saved (reportId adopted, modified cleared), 0 not.
// The name check is made here; the right and modified checks are the caller's.
int SaveTemplate(net::Connection& c, Template& t);
// Loads into t (which the caller emptied); 1 loaded. A failing step keeps what came before.
int LoadTemplate(net::Connection& c, int32_t reportId, Template& t);
// Header and cells only (load steps 1 and 2), as the preview needs them.
int LoadLayout(net::Connection& c, int32_t reportId, ReportSettings& s, std::vector<DesignCell>& cells, int originX,
               int originY);
// Parameters of a report (status = reportId) or of a routine (text1 "P"/"F").
int FetchParameters(net::Connection& c, int32_t id, const char* routineKind, const std::string& opName,
                    std::vector<Parameter>& out, int32_t dataSourceId);
int FetchColumns(net::Connection& c, int32_t dataSourceId, std::vector<Columns>& out);
// 1 data received, 2 no data, 0 failed.
int FetchReportData(net::Connection& c, int32_t reportId, const std::string& condition, DataTable& out);
// Replaces "@path_..." texts by "@PATH_S_n" and fills images with the downloaded bytes.
void FetchPictures(net::Connection& c, DataTable& data, std::vector<std::vector<char>>& images);

// ---- Data sources ----
struct CatalogueEntry {
    int32_t id = 0;
    std::string name, type, description;
};
struct FieldEntry {
    int32_t id = 0;
    std::string name, dataType, description;
};
int FetchCatalogue(net::Connection& c, std::vector<CatalogueEntry>& out);
int FetchFields(net::Connection& c, int32_t dataSourceId, std::vector<FieldEntry>& out);
// The object's type text, or empty with the error reported.
std::string CheckDataSource(net::Connection& c, const std::string& name);
// The reply status: >= 0 the new id.
int RegisterDataSource(net::Connection& c, const std::string& name, const std::string& description);
int ChangeDataSourceDescription(net::Connection& c, const std::string& name, const std::string& description);
int DeleteDataSource(net::Connection& c, const std::string& name);
int ChangeFieldDescription(net::Connection& c, int32_t fieldId, const std::string& description);
int ChangeParameterDescription(net::Connection& c, int32_t parameterId, const std::string& shortText,
                               const std::string& description);
// "P" when "过程" comes after "函数" in the type or "函数" is absent, else "F".
const char* RoutineKind(const std::string& type);
bool IsRoutineType(const std::string& type);
bool IsProcedureType(const std::string& type);

// ---- Report center ----
struct ReportRow {
    int32_t id = 0;
    std::string name, paper, version, module, modify, remove, view;
};
int FetchReportList(net::Connection& c, std::vector<ReportRow>& out);
int DeleteReport(net::Connection& c, int32_t reportId);
int RenameReport(net::Connection& c, int32_t reportId, const std::string& name);
int SetReportVersion(net::Connection& c, int32_t reportId, bool release);
int LinkReportModule(net::Connection& c, int32_t reportId, int moduleId);

// ---- SQL editor ----
int FetchObjectText(net::Connection& c, const std::string& name, std::string& text);
int RunSqlText(net::Connection& c, const std::string& text);
int FetchEditableObjects(net::Connection& c, std::vector<std::pair<std::string, std::string>>& out);
int FetchObjectNames(net::Connection& c, std::vector<std::string>& out);

} // namespace report
