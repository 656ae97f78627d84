-- The record views' definitions: tables, fields with their default display, filter attributes.
-- Generated from one table of definitions; edit both together.
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(8, '人事信息', 'employees', 'EmpId', 'EmpId', 'e.EmpId', 'employees e LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'employees e', 'e', 1, 0, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (8, 'EmpId', 'e', 'ID号', 'e.EmpId', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (8, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (8, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (8, 'sex', 'e', '性别', 'e.sex', NULL, 'text', 1, 1, 40, 50, NULL, NULL),
    (8, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 50, 120, NULL, NULL),
    (8, 'Dep_Id', 'e', '部门号', 'e.Dep_Id', NULL, 'int', 0, 2, 60, 60, NULL, NULL),
    (8, 'Position', 'e', '职位', 'e.Position', NULL, 'text', 1, 0, 70, 90, NULL, NULL),
    (8, 'State', 'e', '状态', 'e.State', NULL, 'text', 1, 1, 80, 60, NULL, NULL),
    (8, 'EntryDate', 'e', '入职日期', 'e.EntryDate', NULL, 'date', 1, 1, 90, 90, NULL, NULL),
    (8, 'Birthday', 'e', '出生日期', 'e.Birthday', NULL, 'date', 1, 1, 100, 90, NULL, NULL),
    (8, 'Age', 'e', '年龄', 'e.Age', NULL, 'int', 1, 2, 110, 50, NULL, NULL),
    (8, 'Education', 'e', '学历', 'e.Education', NULL, 'text', 1, 0, 120, 70, NULL, NULL),
    (8, 'Phone', 'e', '电话', 'e.Phone', NULL, 'text', 1, 0, 130, 100, NULL, NULL),
    (8, 'IDCard', 'e', '身份证号', 'e.IDCard', NULL, 'text', 1, 0, 140, 150, NULL, NULL),
    (8, 'Nation', 'e', '民族', 'e.Nation', NULL, 'text', 0, 0, 150, 60, NULL, NULL),
    (8, 'NativePlace', 'e', '籍贯', 'e.NativePlace', NULL, 'text', 0, 0, 160, 80, NULL, NULL),
    (8, 'Matrimony', 'e', '婚姻状况', 'e.Matrimony', NULL, 'text', 0, 0, 170, 70, NULL, NULL),
    (8, 'PoliticalStatus', 'e', '政治面貌', 'e.PoliticalStatus', NULL, 'text', 0, 0, 180, 80, NULL, NULL),
    (8, 'JobType', 'e', '工种', 'e.JobType', NULL, 'text', 0, 0, 190, 70, NULL, NULL),
    (8, 'Titles', 'e', '职称', 'e.Titles', NULL, 'text', 0, 0, 200, 80, NULL, NULL),
    (8, 'NoPunch', '', '免打卡', 'CASE WHEN e.NoPunch=1 THEN ''是'' ELSE ''否'' END', 'e.NoPunch', 'text', 0, 1, 210, 60, NULL, NULL),
    (8, 'Address', 'e', '现住址', 'e.Address', NULL, 'text', 0, 0, 220, 200, NULL, NULL),
    (8, 'LeaveDate', 'e', '离职日期', 'e.LeaveDate', NULL, 'date', 0, 0, 230, 90, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (8, '基本信息', 'string', '工号', 'Jobnum', 10, NULL),
    (8, '基本信息', 'string', '姓名', 'EmpName', 20, NULL),
    (8, '基本信息', 'combo', '部门', 'Dep_Id', 30, 'departments'),
    (8, '基本信息', 'string', '性别', 'sex', 40, NULL),
    (8, '基本信息', 'string', '职位', 'Position', 50, NULL),
    (8, '基本信息', 'string', '在职状态', 'State', 60, NULL),
    (8, '基本信息', 'ymd', '入职日期', 'EntryDate', 70, NULL),
    (8, '基本信息', 'ymd', '出生日期', 'Birthday', 80, NULL),
    (8, '基本信息', 'int', '年龄', 'Age', 90, NULL),
    (8, '基本信息', 'string', '学历', 'Education', 100, NULL),
    (8, '基本信息', 'bit', '免打卡', 'NoPunch', 110, NULL),
    (8, '联系信息', 'string', '电话', 'Phone', 120, NULL),
    (8, '联系信息', 'string', '身份证号', 'IDCard', 130, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(9, '排班', 'schedules', 'Pai_Id', 'Pai_Id', 'r.Pai_Id', 'schedules r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'schedules r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (9, 'Pai_Id', 'r', 'ID号', 'r.Pai_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (9, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (9, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (9, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (9, 'Pai_Year', 'r', '年|排班月份', 'r.Pai_Year', NULL, 'int', 1, 1, 50, 50, NULL, NULL),
    (9, 'Pai_Month', 'r', '月|排班月份', 'r.Pai_Month', NULL, 'int', 1, 1, 60, 40, NULL, NULL),
    (9, 'Pai_D1', 'r', '1|排班日', 'r.Pai_D1', NULL, 'int', 1, 1, 70, 32, NULL, NULL),
    (9, 'Pai_D2', 'r', '2|排班日', 'r.Pai_D2', NULL, 'int', 1, 1, 80, 32, NULL, NULL),
    (9, 'Pai_D3', 'r', '3|排班日', 'r.Pai_D3', NULL, 'int', 1, 1, 90, 32, NULL, NULL),
    (9, 'Pai_D4', 'r', '4|排班日', 'r.Pai_D4', NULL, 'int', 1, 1, 100, 32, NULL, NULL),
    (9, 'Pai_D5', 'r', '5|排班日', 'r.Pai_D5', NULL, 'int', 1, 1, 110, 32, NULL, NULL),
    (9, 'Pai_D6', 'r', '6|排班日', 'r.Pai_D6', NULL, 'int', 1, 1, 120, 32, NULL, NULL),
    (9, 'Pai_D7', 'r', '7|排班日', 'r.Pai_D7', NULL, 'int', 1, 1, 130, 32, NULL, NULL),
    (9, 'Pai_D8', 'r', '8|排班日', 'r.Pai_D8', NULL, 'int', 1, 1, 140, 32, NULL, NULL),
    (9, 'Pai_D9', 'r', '9|排班日', 'r.Pai_D9', NULL, 'int', 1, 1, 150, 32, NULL, NULL),
    (9, 'Pai_D10', 'r', '10|排班日', 'r.Pai_D10', NULL, 'int', 1, 1, 160, 32, NULL, NULL),
    (9, 'Pai_D11', 'r', '11|排班日', 'r.Pai_D11', NULL, 'int', 1, 1, 170, 32, NULL, NULL),
    (9, 'Pai_D12', 'r', '12|排班日', 'r.Pai_D12', NULL, 'int', 1, 1, 180, 32, NULL, NULL),
    (9, 'Pai_D13', 'r', '13|排班日', 'r.Pai_D13', NULL, 'int', 1, 1, 190, 32, NULL, NULL),
    (9, 'Pai_D14', 'r', '14|排班日', 'r.Pai_D14', NULL, 'int', 1, 1, 200, 32, NULL, NULL),
    (9, 'Pai_D15', 'r', '15|排班日', 'r.Pai_D15', NULL, 'int', 1, 1, 210, 32, NULL, NULL),
    (9, 'Pai_D16', 'r', '16|排班日', 'r.Pai_D16', NULL, 'int', 1, 1, 220, 32, NULL, NULL),
    (9, 'Pai_D17', 'r', '17|排班日', 'r.Pai_D17', NULL, 'int', 1, 1, 230, 32, NULL, NULL),
    (9, 'Pai_D18', 'r', '18|排班日', 'r.Pai_D18', NULL, 'int', 1, 1, 240, 32, NULL, NULL),
    (9, 'Pai_D19', 'r', '19|排班日', 'r.Pai_D19', NULL, 'int', 1, 1, 250, 32, NULL, NULL),
    (9, 'Pai_D20', 'r', '20|排班日', 'r.Pai_D20', NULL, 'int', 1, 1, 260, 32, NULL, NULL),
    (9, 'Pai_D21', 'r', '21|排班日', 'r.Pai_D21', NULL, 'int', 1, 1, 270, 32, NULL, NULL),
    (9, 'Pai_D22', 'r', '22|排班日', 'r.Pai_D22', NULL, 'int', 1, 1, 280, 32, NULL, NULL),
    (9, 'Pai_D23', 'r', '23|排班日', 'r.Pai_D23', NULL, 'int', 1, 1, 290, 32, NULL, NULL),
    (9, 'Pai_D24', 'r', '24|排班日', 'r.Pai_D24', NULL, 'int', 1, 1, 300, 32, NULL, NULL),
    (9, 'Pai_D25', 'r', '25|排班日', 'r.Pai_D25', NULL, 'int', 1, 1, 310, 32, NULL, NULL),
    (9, 'Pai_D26', 'r', '26|排班日', 'r.Pai_D26', NULL, 'int', 1, 1, 320, 32, NULL, NULL),
    (9, 'Pai_D27', 'r', '27|排班日', 'r.Pai_D27', NULL, 'int', 1, 1, 330, 32, NULL, NULL),
    (9, 'Pai_D28', 'r', '28|排班日', 'r.Pai_D28', NULL, 'int', 1, 1, 340, 32, NULL, NULL),
    (9, 'Pai_D29', 'r', '29|排班日', 'r.Pai_D29', NULL, 'int', 1, 1, 350, 32, NULL, NULL),
    (9, 'Pai_D30', 'r', '30|排班日', 'r.Pai_D30', NULL, 'int', 1, 1, 360, 32, NULL, NULL),
    (9, 'Pai_D31', 'r', '31|排班日', 'r.Pai_D31', NULL, 'int', 1, 1, 370, 32, NULL, NULL),
    (9, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=9 AND a.RecId=r.Pai_Id)', NULL, 'int', 1, 1, 380, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (9, '排班', 'int', '排班年份', 'Pai_Year', 10, NULL),
    (9, '排班', 'int', '排班月份', 'Pai_Month', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(11, '离职', 'leave_applies', 'Lea_Id', 'Lea_Id', 'r.Lea_Id', 'leave_applies r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'leave_applies r', 'r', 1, 3, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (11, 'Lea_Id', 'r', 'ID号', 'r.Lea_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (11, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (11, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (11, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (11, 'Lea_Date', 'r', '离职日期', 'r.Lea_Date', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (11, 'Lea_Type', 'r', '离职类型', 'r.Lea_Type', NULL, 'text', 1, 0, 60, 90, NULL, NULL),
    (11, 'Lea_Because', 'r', '离职原因', 'r.Lea_Because', NULL, 'text', 1, 0, 70, 120, NULL, NULL),
    (11, 'Lea_PositionJZ', 'r', '工作交接', 'r.Lea_PositionJZ', NULL, 'text', 1, 0, 80, 90, NULL, NULL),
    (11, 'Lea_Handover', '', '交接完成', 'CASE WHEN r.Lea_Handover=1 THEN ''是'' ELSE ''否'' END', 'r.Lea_Handover', 'text', 1, 1, 90, 70, NULL, NULL),
    (11, 'Lea_Credit', '', '归还物品', 'CASE WHEN r.Lea_Credit=1 THEN ''是'' ELSE ''否'' END', 'r.Lea_Credit', 'text', 1, 1, 100, 70, NULL, NULL),
    (11, 'Lea_Advance', '', '财务借支', 'CASE WHEN r.Lea_Advance=1 THEN ''是'' ELSE ''否'' END', 'r.Lea_Advance', 'text', 1, 1, 110, 70, NULL, NULL),
    (11, 'Lea_Remark', 'r', '备注', 'r.Lea_Remark', NULL, 'text', 1, 0, 120, 150, NULL, NULL),
    (11, 'Lea_Evaluation', 'r', '公司评价', 'r.Lea_Evaluation', NULL, 'text', 0, 0, 130, 150, NULL, NULL),
    (11, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=11 AND a.RecId=r.Lea_Id)', NULL, 'int', 1, 1, 140, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (11, '离职', 'ymd', '离职日期', 'Lea_Date', 10, NULL),
    (11, '离职', 'string', '离职类型', 'Lea_Type', 20, NULL),
    (11, '离职', 'string', '离职原因', 'Lea_Because', 30, NULL),
    (11, '离职', 'bit', '交接完成', 'Lea_Handover', 40, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(16, '复职', 'release_positions', 'Rel_LeaId', 'Rel_LeaId', 'r.Rel_LeaId', 'release_positions r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'release_positions r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (16, 'Rel_LeaId', 'r', '离职记录号', 'r.Rel_LeaId', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (16, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (16, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (16, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (16, 'Rel_Jobnum', 'r', '新工号', 'r.Rel_Jobnum', NULL, 'text', 1, 0, 50, 80, NULL, NULL),
    (16, 'Rel_Date', 'r', '复职日期', 'r.Rel_Date', NULL, 'date', 1, 1, 60, 90, NULL, NULL),
    (16, 'Rel_DepName', 'r', '复职部门', 'r.Rel_DepName', NULL, 'text', 1, 0, 70, 120, NULL, NULL),
    (16, 'Rel_Position', 'r', '复职职位', 'r.Rel_Position', NULL, 'text', 1, 0, 80, 90, NULL, NULL),
    (16, 'Rel_Remark', 'r', '备注', 'r.Rel_Remark', NULL, 'text', 1, 0, 90, 150, NULL, NULL),
    (16, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=16 AND a.RecId=r.Rel_LeaId)', NULL, 'int', 1, 1, 100, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (16, '复职', 'ymd', '复职日期', 'Rel_Date', 10, NULL),
    (16, '复职', 'string', '复职职位', 'Rel_Position', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(17, '打卡数据', 'card_data', 'Card_Id', 'Card_Id', 'r.Card_Id', 'card_data r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'card_data r', 'r', 1, 0, 100);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (17, 'Card_Id', 'r', 'ID号', 'r.Card_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (17, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (17, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (17, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (17, 'Card_Time', 'r', '打卡时间', 'r.Card_Time', NULL, 'date', 1, 1, 50, 140, NULL, NULL),
    (17, 'Card_Mark', 'r', '标记', 'r.Card_Mark', NULL, 'text', 1, 0, 60, 80, NULL, NULL),
    (17, 'Card_Machine', 'r', '考勤机', 'r.Card_Machine', NULL, 'text', 1, 0, 70, 90, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (17, '打卡', 'ymd', '打卡时间', 'Card_Time', 10, NULL),
    (17, '打卡', 'string', '打卡标记', 'Card_Mark', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(31, '请假', 'ask_for_leave', 'Afl_Id', 'Afl_Id', 'r.Afl_Id', 'ask_for_leave r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'ask_for_leave r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (31, 'Afl_Id', 'r', 'ID号', 'r.Afl_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (31, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (31, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (31, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (31, 'Afl_Type', '', '请假类型', '(SELECT vc.Vc_Name FROM view_codes vc WHERE vc.Vc_Id=r.Afl_Type)', 'r.Afl_Type', 'text', 1, 0, 50, 80, NULL, NULL),
    (31, 'Afl_Begin', 'r', '开始|时间', 'r.Afl_Begin', NULL, 'date', 1, 1, 60, 130, NULL, NULL),
    (31, 'Afl_End', 'r', '结束|时间', 'r.Afl_End', NULL, 'date', 1, 1, 70, 130, NULL, NULL),
    (31, 'Afl_Days', 'r', '天|时长', 'r.Afl_Days', NULL, 'int', 1, 2, 80, 40, NULL, NULL),
    (31, 'Afl_Minutes', 'r', '分钟|时长', 'r.Afl_Minutes', NULL, 'int', 1, 2, 90, 50, NULL, NULL),
    (31, 'Afl_Remark', 'r', '备注', 'r.Afl_Remark', NULL, 'text', 1, 0, 100, 150, NULL, NULL),
    (31, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=31 AND a.RecId=r.Afl_Id)', NULL, 'int', 1, 1, 110, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (31, '请假', 'combo', '请假类型', 'Afl_Type', 10, 'codes:Afl_Type'),
    (31, '请假', 'ymd', '开始时间', 'Afl_Begin', 20, NULL),
    (31, '请假', 'ymd', '结束时间', 'Afl_End', 30, NULL),
    (31, '请假', 'int', '请假天数', 'Afl_Days', 40, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(32, '调休', 'recess', 'Rec_Id', 'Rec_Id', 'r.Rec_Id', 'recess r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'recess r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (32, 'Rec_Id', 'r', 'ID号', 'r.Rec_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (32, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (32, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (32, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (32, 'Rec_Type', '', '调休类型', '(SELECT vc.Vc_Name FROM view_codes vc WHERE vc.Vc_Id=r.Rec_Type)', 'r.Rec_Type', 'text', 1, 0, 50, 80, NULL, NULL),
    (32, 'Rec_Begin', 'r', '开始|时间', 'r.Rec_Begin', NULL, 'date', 1, 1, 60, 130, NULL, NULL),
    (32, 'Rec_End', 'r', '结束|时间', 'r.Rec_End', NULL, 'date', 1, 1, 70, 130, NULL, NULL),
    (32, 'Rec_Days', 'r', '天|时长', 'r.Rec_Days', NULL, 'int', 1, 2, 80, 40, NULL, NULL),
    (32, 'Rec_Minutes', 'r', '分钟|时长', 'r.Rec_Minutes', NULL, 'int', 1, 2, 90, 50, NULL, NULL),
    (32, 'Rec_Remark', 'r', '备注', 'r.Rec_Remark', NULL, 'text', 1, 0, 100, 150, NULL, NULL),
    (32, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=32 AND a.RecId=r.Rec_Id)', NULL, 'int', 1, 1, 110, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (32, '调休', 'combo', '调休类型', 'Rec_Type', 10, 'codes:Rec_Type'),
    (32, '调休', 'ymd', '开始时间', 'Rec_Begin', 20, NULL),
    (32, '调休', 'ymd', '结束时间', 'Rec_End', 30, NULL),
    (32, '调休', 'int', '调休天数', 'Rec_Days', 40, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(33, '加班', 'overtime', 'Ove_Id', 'Ove_Id', 'r.Ove_Id', 'overtime r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'overtime r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (33, 'Ove_Id', 'r', 'ID号', 'r.Ove_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (33, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (33, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (33, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (33, 'Ove_Type', '', '加班类型', '(SELECT vc.Vc_Name FROM view_codes vc WHERE vc.Vc_Id=r.Ove_Type)', 'r.Ove_Type', 'text', 1, 0, 50, 80, NULL, NULL),
    (33, 'Ove_Begin', 'r', '开始|时间', 'r.Ove_Begin', NULL, 'date', 1, 1, 60, 130, NULL, NULL),
    (33, 'Ove_End', 'r', '结束|时间', 'r.Ove_End', NULL, 'date', 1, 1, 70, 130, NULL, NULL),
    (33, 'Ove_Days', 'r', '天|时长', 'r.Ove_Days', NULL, 'int', 1, 2, 80, 40, NULL, NULL),
    (33, 'Ove_Minutes', 'r', '分钟|时长', 'r.Ove_Minutes', NULL, 'int', 1, 2, 90, 50, NULL, NULL),
    (33, 'Ove_Remark', 'r', '备注', 'r.Ove_Remark', NULL, 'text', 1, 0, 100, 150, NULL, NULL),
    (33, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=33 AND a.RecId=r.Ove_Id)', NULL, 'int', 1, 1, 110, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (33, '加班', 'combo', '加班类型', 'Ove_Type', 10, 'codes:Ove_Type'),
    (33, '加班', 'ymd', '开始时间', 'Ove_Begin', 20, NULL),
    (33, '加班', 'ymd', '结束时间', 'Ove_End', 30, NULL),
    (33, '加班', 'int', '加班天数', 'Ove_Days', 40, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(36, '休假', 'vacation', 'Vac_Id', 'Vac_Id', 'r.Vac_Id', 'vacation r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'vacation r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (36, 'Vac_Id', 'r', 'ID号', 'r.Vac_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (36, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (36, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (36, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (36, 'Vac_Type', '', '休假类型', '(SELECT vc.Vc_Name FROM view_codes vc WHERE vc.Vc_Id=r.Vac_Type)', 'r.Vac_Type', 'text', 1, 0, 50, 80, NULL, NULL),
    (36, 'Vac_Begin', 'r', '开始|时间', 'r.Vac_Begin', NULL, 'date', 1, 1, 60, 130, NULL, NULL),
    (36, 'Vac_End', 'r', '结束|时间', 'r.Vac_End', NULL, 'date', 1, 1, 70, 130, NULL, NULL),
    (36, 'Vac_Days', 'r', '天|时长', 'r.Vac_Days', NULL, 'int', 1, 2, 80, 40, NULL, NULL),
    (36, 'Vac_Minutes', 'r', '分钟|时长', 'r.Vac_Minutes', NULL, 'int', 1, 2, 90, 50, NULL, NULL),
    (36, 'Vac_Remark', 'r', '备注', 'r.Vac_Remark', NULL, 'text', 1, 0, 100, 150, NULL, NULL),
    (36, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=36 AND a.RecId=r.Vac_Id)', NULL, 'int', 1, 1, 110, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (36, '休假', 'combo', '休假类型', 'Vac_Type', 10, 'codes:Vac_Type'),
    (36, '休假', 'ymd', '开始时间', 'Vac_Begin', 20, NULL),
    (36, '休假', 'ymd', '结束时间', 'Vac_End', 30, NULL),
    (36, '休假', 'int', '休假天数', 'Vac_Days', 40, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(34, '出差', 'evection', 'Eve_Id', 'Eve_Id', 'r.Eve_Id', 'evection r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'evection r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (34, 'Eve_Id', 'r', 'ID号', 'r.Eve_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (34, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (34, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (34, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (34, 'Eve_Names', 'r', '出差人员', 'r.Eve_Names', NULL, 'text', 1, 0, 50, 150, NULL, NULL),
    (34, 'Eve_Count', 'r', '人数', 'r.Eve_Count', NULL, 'int', 1, 2, 60, 40, NULL, NULL),
    (34, 'Eve_From', 'r', '出发地', 'r.Eve_From', NULL, 'text', 1, 0, 70, 80, NULL, NULL),
    (34, 'Eve_To', 'r', '目的地', 'r.Eve_To', NULL, 'text', 1, 0, 80, 80, NULL, NULL),
    (34, 'Eve_Begin', 'r', '开始|时间', 'r.Eve_Begin', NULL, 'date', 1, 1, 90, 130, NULL, NULL),
    (34, 'Eve_End', 'r', '结束|时间', 'r.Eve_End', NULL, 'date', 1, 1, 100, 130, NULL, NULL),
    (34, 'Eve_Days', 'r', '天|时长', 'r.Eve_Days', NULL, 'int', 1, 2, 110, 40, NULL, NULL),
    (34, 'Eve_Advance', 'r', '预支费用', 'r.Eve_Advance', NULL, 'int', 1, 2, 120, 70, NULL, NULL),
    (34, 'Eve_Task', 'r', '出差任务', 'r.Eve_Task', NULL, 'text', 1, 0, 130, 150, NULL, NULL),
    (34, 'Eve_Cost', 'r', '总费用', 'r.Eve_Cost', NULL, 'int', 0, 2, 140, 70, NULL, NULL),
    (34, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=34 AND a.RecId=r.Eve_Id)', NULL, 'int', 1, 1, 150, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (34, '出差', 'string', '目的地', 'Eve_To', 10, NULL),
    (34, '出差', 'ymd', '出发时间', 'Eve_Begin', 20, NULL),
    (34, '出差', 'int', '出差天数', 'Eve_Days', 30, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(42, '日考勤', 'attendance', 'Att_Id', 'Att_Id', 'r.Att_Id', 'attendance r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'attendance r', 'r', 1, 1, 100);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (42, 'Att_Id', 'r', 'ID号', 'r.Att_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (42, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (42, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (42, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (42, 'Att_Date', 'r', '日期', 'r.Att_Date', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (42, 'Att_Shift', 'r', '班次', 'r.Att_Shift', NULL, 'text', 1, 0, 60, 70, NULL, NULL),
    (42, 'Att_In', 'r', '上班|打卡', 'r.Att_In', NULL, 'text', 1, 1, 70, 60, NULL, NULL),
    (42, 'Att_Out', 'r', '下班|打卡', 'r.Att_Out', NULL, 'text', 1, 1, 80, 60, NULL, NULL),
    (42, 'Att_WorkHours', 'r', '工时', 'r.Att_WorkHours', NULL, 'real', 1, 2, 90, 60, 1, 0),
    (42, 'Att_Late', 'r', '迟到(分)', 'r.Att_Late', NULL, 'int', 1, 2, 100, 60, NULL, NULL),
    (42, 'Att_Early', 'r', '早退(分)', 'r.Att_Early', NULL, 'int', 1, 2, 110, 60, NULL, NULL),
    (42, 'Att_Absent', 'r', '旷工(分)', 'r.Att_Absent', NULL, 'int', 1, 2, 120, 60, NULL, NULL),
    (42, 'Att_Overtime', 'r', '加班(时)', 'r.Att_Overtime', NULL, 'real', 1, 2, 130, 60, 1, 0),
    (42, 'Att_Leave', 'r', '请假(时)', 'r.Att_Leave', NULL, 'real', 1, 2, 140, 60, 1, 0),
    (42, 'Att_Remark', 'r', '备注', 'r.Att_Remark', NULL, 'text', 1, 0, 150, 120, NULL, NULL),
    (42, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=42 AND a.RecId=r.Att_Id)', NULL, 'int', 1, 1, 160, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (42, '日考勤', 'ymd', '考勤日期', 'Att_Date', 10, NULL),
    (42, '日考勤', 'string', '班次', 'Att_Shift', 20, NULL),
    (42, '日考勤', 'int', '迟到分钟', 'Att_Late', 30, NULL),
    (42, '日考勤', 'int', '早退分钟', 'Att_Early', 40, NULL),
    (42, '日考勤', 'int', '旷工分钟', 'Att_Absent', 50, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(50, '月考勤', 'attendance_month', 'Atm_Id', 'Atm_Id', 'r.Atm_Id', 'attendance_month r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'attendance_month r', 'r', 1, 1, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (50, 'Atm_Id', 'r', 'ID号', 'r.Atm_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (50, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (50, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (50, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (50, 'Atm_Month', 'r', '月份', 'r.Atm_Month', NULL, 'text', 1, 1, 50, 70, NULL, NULL),
    (50, 'Atm_DaysDue', 'r', '应出勤|天数', 'r.Atm_DaysDue', NULL, 'real', 1, 2, 60, 60, 1, 0),
    (50, 'Atm_DaysWorked', 'r', '实出勤|天数', 'r.Atm_DaysWorked', NULL, 'real', 1, 2, 70, 60, 1, 0),
    (50, 'Atm_Late', 'r', '迟到(分)', 'r.Atm_Late', NULL, 'int', 1, 2, 80, 60, NULL, NULL),
    (50, 'Atm_Early', 'r', '早退(分)', 'r.Atm_Early', NULL, 'int', 1, 2, 90, 60, NULL, NULL),
    (50, 'Atm_Absent', 'r', '旷工(分)', 'r.Atm_Absent', NULL, 'int', 1, 2, 100, 60, NULL, NULL),
    (50, 'Atm_Overtime', 'r', '加班(时)', 'r.Atm_Overtime', NULL, 'real', 1, 2, 110, 60, 1, 0),
    (50, 'Atm_Leave', 'r', '请假(时)', 'r.Atm_Leave', NULL, 'real', 1, 2, 120, 60, 1, 0),
    (50, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=50 AND a.RecId=r.Atm_Id)', NULL, 'int', 1, 1, 130, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (50, '月考勤', 'ym', '考勤月份', 'Atm_Month', 10, NULL),
    (50, '月考勤', 'int', '迟到分钟', 'Atm_Late', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(69, '基本工资', 'salary_base', 'Sab_Id', 'Sab_Id', 'r.Sab_Id', 'salary_base r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'salary_base r', 'r', 1, 0, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (69, 'Sab_Id', 'r', 'ID号', 'r.Sab_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (69, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (69, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (69, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (69, 'Sab_Base', 'r', '底薪', 'r.Sab_Base', NULL, 'real', 1, 2, 50, 70, 2, 0),
    (69, 'Sab_Meal', 'r', '餐补', 'r.Sab_Meal', NULL, 'real', 1, 2, 60, 70, 2, 0),
    (69, 'Sab_Fuel', 'r', '油补', 'r.Sab_Fuel', NULL, 'real', 1, 2, 70, 70, 2, 0),
    (69, 'Sab_Phone', 'r', '话补', 'r.Sab_Phone', NULL, 'real', 1, 2, 80, 70, 2, 0),
    (69, 'Sab_House', 'r', '房补', 'r.Sab_House', NULL, 'real', 1, 2, 90, 70, 2, 0),
    (69, 'Sab_Travel', 'r', '差旅费', 'r.Sab_Travel', NULL, 'real', 1, 2, 100, 70, 2, 0),
    (69, 'Sab_R1', 'r', '预留1', 'r.Sab_R1', NULL, 'real', 0, 2, 110, 60, 2, 0),
    (69, 'Sab_R2', 'r', '预留2', 'r.Sab_R2', NULL, 'real', 0, 2, 120, 60, 2, 0),
    (69, 'Sab_R3', 'r', '预留3', 'r.Sab_R3', NULL, 'real', 0, 2, 130, 60, 2, 0),
    (69, 'Sab_R4', 'r', '预留4', 'r.Sab_R4', NULL, 'real', 0, 2, 140, 60, 2, 0),
    (69, 'Sab_R5', 'r', '预留5', 'r.Sab_R5', NULL, 'real', 0, 2, 150, 60, 2, 0),
    (69, 'Sab_R6', 'r', '预留6', 'r.Sab_R6', NULL, 'real', 0, 2, 160, 60, 2, 0),
    (69, 'Sab_R7', 'r', '预留7', 'r.Sab_R7', NULL, 'real', 0, 2, 170, 60, 2, 0),
    (69, 'Sab_R8', 'r', '预留8', 'r.Sab_R8', NULL, 'real', 0, 2, 180, 60, 2, 0),
    (69, 'Sab_R9', 'r', '预留9', 'r.Sab_R9', NULL, 'real', 0, 2, 190, 60, 2, 0),
    (69, 'Sab_R10', 'r', '预留10', 'r.Sab_R10', NULL, 'real', 0, 2, 200, 60, 2, 0);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (69, '基本工资', 'int', '底薪', 'Sab_Base', 10, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(70, '福利', 'welfare', 'Wel_Id', 'Wel_Id', 'r.Wel_Id', 'welfare r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'welfare r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (70, 'Wel_Id', 'r', 'ID号', 'r.Wel_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (70, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (70, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (70, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (70, 'Wel_Month', 'r', '月份', 'r.Wel_Month', NULL, 'text', 1, 1, 50, 70, NULL, NULL),
    (70, 'Wel_Type', 'r', '福利类型', 'r.Wel_Type', NULL, 'text', 1, 0, 60, 90, NULL, NULL),
    (70, 'Wel_Amount', 'r', '金额', 'r.Wel_Amount', NULL, 'int', 1, 2, 70, 70, NULL, NULL),
    (70, 'Wel_Remark', 'r', '备注', 'r.Wel_Remark', NULL, 'text', 1, 0, 80, 150, NULL, NULL),
    (70, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=70 AND a.RecId=r.Wel_Id)', NULL, 'int', 1, 1, 90, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (70, '福利', 'ym', '福利月份', 'Wel_Month', 10, NULL),
    (70, '福利', 'string', '福利类型', 'Wel_Type', 20, NULL),
    (70, '福利', 'int', '福利金额', 'Wel_Amount', 30, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(71, '计件工资', 'salary_piece', 'Sap_Id', 'Sap_Id', 'r.Sap_Id', 'salary_piece r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'salary_piece r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (71, 'Sap_Id', 'r', 'ID号', 'r.Sap_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (71, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (71, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (71, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (71, 'Sap_Date', 'r', '日期', 'r.Sap_Date', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (71, 'Sap_Type', 'r', '计件项目', 'r.Sap_Type', NULL, 'text', 1, 0, 60, 100, NULL, NULL),
    (71, 'Sap_Quantity', 'r', '数量', 'r.Sap_Quantity', NULL, 'real', 1, 2, 70, 60, 0, 0),
    (71, 'Sap_Unit', 'r', '单位', 'r.Sap_Unit', NULL, 'text', 1, 1, 80, 50, NULL, NULL),
    (71, 'Sap_Price', 'r', '单价', 'r.Sap_Price', NULL, 'real', 1, 2, 90, 60, 2, 0),
    (71, 'Sap_Amount', 'r', '金额', 'r.Sap_Quantity*r.Sap_Price', NULL, 'real', 1, 2, 100, 80, 2, 0),
    (71, 'Sap_Remark', 'r', '备注', 'r.Sap_Remark', NULL, 'text', 1, 0, 110, 150, NULL, NULL),
    (71, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=71 AND a.RecId=r.Sap_Id)', NULL, 'int', 1, 1, 120, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (71, '计件', 'ymd', '计件日期', 'Sap_Date', 10, NULL),
    (71, '计件', 'string', '计件项目', 'Sap_Type', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(72, '月工资报表', 'salary_month', 'Sam_Id', 'Sam_Id', 'r.Sam_Id', 'salary_month r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'salary_month r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (72, 'Sam_Id', 'r', 'ID号', 'r.Sam_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (72, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (72, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (72, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (72, 'Sam_Month', 'r', '月份', 'r.Sam_Month', NULL, 'text', 1, 1, 50, 70, NULL, NULL),
    (72, 'Sam_Base', 'r', '底薪', 'r.Sam_Base', NULL, 'real', 1, 2, 60, 70, 2, 0),
    (72, 'Sam_Allowance', 'r', '补贴', 'r.Sam_Allowance', NULL, 'real', 1, 2, 70, 70, 2, 0),
    (72, 'Sam_Overtime', 'r', '加班费', 'r.Sam_Overtime', NULL, 'real', 1, 2, 80, 70, 2, 0),
    (72, 'Sam_Piece', 'r', '计件', 'r.Sam_Piece', NULL, 'real', 1, 2, 90, 70, 2, 0),
    (72, 'Sam_Welfare', 'r', '福利', 'r.Sam_Welfare', NULL, 'real', 1, 2, 100, 70, 2, 0),
    (72, 'Sam_Deduct', 'r', '扣款', 'r.Sam_Deduct', NULL, 'real', 1, 2, 110, 70, 2, 0),
    (72, 'Sam_Total', 'r', '实发', 'r.Sam_Total', NULL, 'real', 1, 2, 120, 80, 2, 0),
    (72, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=72 AND a.RecId=r.Sam_Id)', NULL, 'int', 1, 1, 130, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (72, '月工资', 'ym', '工资月份', 'Sam_Month', 10, NULL),
    (72, '月工资', 'int', '实发工资', 'Sam_Total', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(73, '工资调整', 'salary_adjust', 'Sba_Id', 'Sba_Id', 'r.Sba_Id', 'salary_adjust r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'salary_adjust r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (73, 'Sba_Id', 'r', 'ID号', 'r.Sba_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (73, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (73, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (73, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (73, 'Sba_Date', 'r', '生效日期', 'r.Sba_Date', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (73, 'Sba_Base', 'r', '底薪', 'r.Sba_Base', NULL, 'real', 1, 2, 60, 70, 2, 0),
    (73, 'Sba_Meal', 'r', '餐补', 'r.Sba_Meal', NULL, 'real', 1, 2, 70, 70, 2, 0),
    (73, 'Sba_Fuel', 'r', '油补', 'r.Sba_Fuel', NULL, 'real', 1, 2, 80, 70, 2, 0),
    (73, 'Sba_Phone', 'r', '话补', 'r.Sba_Phone', NULL, 'real', 1, 2, 90, 70, 2, 0),
    (73, 'Sba_House', 'r', '房补', 'r.Sba_House', NULL, 'real', 1, 2, 100, 70, 2, 0),
    (73, 'Sba_Travel', 'r', '差旅费', 'r.Sba_Travel', NULL, 'real', 1, 2, 110, 70, 2, 0),
    (73, 'Sba_R1', 'r', '预留1', 'r.Sba_R1', NULL, 'real', 0, 2, 120, 60, 2, 0),
    (73, 'Sba_R2', 'r', '预留2', 'r.Sba_R2', NULL, 'real', 0, 2, 130, 60, 2, 0),
    (73, 'Sba_R3', 'r', '预留3', 'r.Sba_R3', NULL, 'real', 0, 2, 140, 60, 2, 0),
    (73, 'Sba_R4', 'r', '预留4', 'r.Sba_R4', NULL, 'real', 0, 2, 150, 60, 2, 0),
    (73, 'Sba_R5', 'r', '预留5', 'r.Sba_R5', NULL, 'real', 0, 2, 160, 60, 2, 0),
    (73, 'Sba_R6', 'r', '预留6', 'r.Sba_R6', NULL, 'real', 0, 2, 170, 60, 2, 0),
    (73, 'Sba_R7', 'r', '预留7', 'r.Sba_R7', NULL, 'real', 0, 2, 180, 60, 2, 0),
    (73, 'Sba_R8', 'r', '预留8', 'r.Sba_R8', NULL, 'real', 0, 2, 190, 60, 2, 0),
    (73, 'Sba_R9', 'r', '预留9', 'r.Sba_R9', NULL, 'real', 0, 2, 200, 60, 2, 0),
    (73, 'Sba_R10', 'r', '预留10', 'r.Sba_R10', NULL, 'real', 0, 2, 210, 60, 2, 0),
    (73, 'Sba_Remark', 'r', '备注', 'r.Sba_Remark', NULL, 'text', 1, 0, 220, 150, NULL, NULL),
    (73, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=73 AND a.RecId=r.Sba_Id)', NULL, 'int', 1, 1, 230, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (73, '工资调整', 'ymd', '生效日期', 'Sba_Date', 10, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(76, '宿舍信息', 'dorm_rooms', 'Roo_Id', 'Roo_Id', 'r.Roo_Id', 'dorm_rooms r LEFT JOIN dorm_buildings b ON b.Dob_Id=r.Dob_Id', 'dorm_rooms r', 'r', 0, 0, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (76, 'Roo_Id', 'r', 'ID号', 'r.Roo_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (76, 'Dob_Name', 'b', '宿舍楼', 'b.Dob_Name', NULL, 'text', 1, 0, 20, 90, NULL, NULL),
    (76, 'Roo_Floor', 'r', '楼层', 'r.Roo_Floor', NULL, 'int', 1, 1, 30, 40, NULL, NULL),
    (76, 'Roo_No', 'r', '房间号', 'r.Roo_No', NULL, 'text', 1, 1, 40, 60, NULL, NULL),
    (76, 'Roo_Type', 'r', '房间类型', 'r.Roo_Type', NULL, 'text', 1, 0, 50, 80, NULL, NULL),
    (76, 'Roo_Capacity', 'r', '床位', 'r.Roo_Capacity', NULL, 'int', 1, 2, 60, 40, NULL, NULL),
    (76, 'Occupied', '', '在住', '(SELECT COUNT(*) FROM dorm_putin p WHERE p.Roo_Id=r.Roo_Id AND NOT EXISTS (SELECT 1 FROM dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id))', NULL, 'int', 1, 2, 70, 40, NULL, NULL),
    (76, 'Roo_Fee', 'r', '房费/天', 'r.Roo_Fee', NULL, 'real', 1, 2, 80, 60, 2, 0),
    (76, 'Roo_Remark', 'r', '描述', 'r.Roo_Remark', NULL, 'text', 1, 0, 90, 150, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (76, '宿舍', 'string', '宿舍楼', 'Dob_Name', 10, NULL),
    (76, '宿舍', 'string', '房间类型', 'Roo_Type', 20, NULL),
    (76, '宿舍', 'int', '楼层', 'Roo_Floor', 30, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(77, '宿舍入住', 'dorm_putin', 'Dpi_Id', 'Dpi_Id', 'r.Dpi_Id', 'dorm_putin r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id LEFT JOIN dorm_rooms o ON o.Roo_Id=r.Roo_Id LEFT JOIN dorm_buildings b ON b.Dob_Id=o.Dob_Id', 'dorm_putin r', 'r', 1, 1, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (77, 'Dpi_Id', 'r', 'ID号', 'r.Dpi_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (77, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (77, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (77, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (77, 'Dob_Name', 'b', '宿舍楼', 'b.Dob_Name', NULL, 'text', 1, 0, 50, 90, NULL, NULL),
    (77, 'Roo_No', 'o', '房间号', 'o.Roo_No', NULL, 'text', 1, 1, 60, 60, NULL, NULL),
    (77, 'Dpi_Date', 'r', '入住日期', 'r.Dpi_Date', NULL, 'date', 1, 1, 70, 90, NULL, NULL),
    (77, 'Dpi_Remark', 'r', '备注', 'r.Dpi_Remark', NULL, 'text', 1, 0, 80, 150, NULL, NULL),
    (77, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=77 AND a.RecId=r.Dpi_Id)', NULL, 'int', 1, 1, 90, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (77, '入住', 'ymd', '入住日期', 'Dpi_Date', 10, NULL),
    (77, '入住', 'string', '入住宿舍楼', 'Dob_Name', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(78, '宿舍退宿', 'dorm_putout', 'Dpt_DpiId', 'Dpt_DpiId', 'r.Dpt_DpiId', 'dorm_putout r LEFT JOIN dorm_putin p ON p.Dpi_Id=r.Dpt_DpiId LEFT JOIN employees e ON e.EmpId=p.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id LEFT JOIN dorm_rooms o ON o.Roo_Id=p.Roo_Id LEFT JOIN dorm_buildings b ON b.Dob_Id=o.Dob_Id', 'dorm_putout r', 'r', 1, 1, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (78, 'Dpt_DpiId', 'r', '入住记录号', 'r.Dpt_DpiId', NULL, 'int', 1, 1, 10, 70, NULL, NULL),
    (78, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (78, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (78, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (78, 'Dob_Name', 'b', '宿舍楼', 'b.Dob_Name', NULL, 'text', 1, 0, 50, 90, NULL, NULL),
    (78, 'Roo_No', 'o', '房间号', 'o.Roo_No', NULL, 'text', 1, 1, 60, 60, NULL, NULL),
    (78, 'Dpi_Date', 'p', '入住日期', 'p.Dpi_Date', NULL, 'date', 1, 1, 70, 90, NULL, NULL),
    (78, 'Dpt_Date', 'r', '搬离日期', 'r.Dpt_Date', NULL, 'date', 1, 1, 80, 90, NULL, NULL),
    (78, 'Dpt_Remark', 'r', '备注', 'r.Dpt_Remark', NULL, 'text', 1, 0, 90, 150, NULL, NULL),
    (78, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=78 AND a.RecId=r.Dpt_DpiId)', NULL, 'int', 1, 1, 100, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (78, '退宿', 'ymd', '搬离日期', 'Dpt_Date', 10, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(80, '水电抄表', 'dorm_meters', 'Wem_Id', 'Wem_Id', 'r.Wem_Id', 'dorm_meters r LEFT JOIN dorm_rooms o ON o.Roo_Id=r.Roo_Id LEFT JOIN dorm_buildings b ON b.Dob_Id=o.Dob_Id', 'dorm_meters r', 'r', 0, 1, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (80, 'Wem_Id', 'r', 'ID号', 'r.Wem_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (80, 'Dob_Name', 'b', '宿舍楼', 'b.Dob_Name', NULL, 'text', 1, 0, 20, 90, NULL, NULL),
    (80, 'Roo_No', 'o', '房间号', 'o.Roo_No', NULL, 'text', 1, 1, 30, 60, NULL, NULL),
    (80, 'Wem_Month', 'r', '月份', 'r.Wem_Month', NULL, 'text', 1, 1, 40, 70, NULL, NULL),
    (80, 'Wem_WaterPrev', 'r', '上月|冷水', 'r.Wem_WaterPrev', NULL, 'real', 1, 2, 50, 60, 1, 0),
    (80, 'Wem_Water', 'r', '本月|冷水', 'r.Wem_Water', NULL, 'real', 1, 2, 60, 60, 1, 0),
    (80, 'Wem_ElecPrev', 'r', '上月|电', 'r.Wem_ElecPrev', NULL, 'real', 1, 2, 70, 60, 1, 0),
    (80, 'Wem_Elec', 'r', '本月|电', 'r.Wem_Elec', NULL, 'real', 1, 2, 80, 60, 1, 0),
    (80, 'Wem_HotPrev', 'r', '上月|热水', 'r.Wem_HotPrev', NULL, 'real', 1, 2, 90, 60, 1, 0),
    (80, 'Wem_Hot', 'r', '本月|热水', 'r.Wem_Hot', NULL, 'real', 1, 2, 100, 60, 1, 0),
    (80, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=80 AND a.RecId=r.Wem_Id)', NULL, 'int', 1, 1, 110, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (80, '抄表', 'ym', '抄表月份', 'Wem_Month', 10, NULL),
    (80, '抄表', 'string', '抄表宿舍楼', 'Dob_Name', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(81, '员工水电费', 'dorm_costs', 'Wec_Id', 'Wec_Id', 'r.Wec_Id', 'dorm_costs r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id LEFT JOIN dorm_rooms o ON o.Roo_Id=r.Roo_Id LEFT JOIN dorm_buildings b ON b.Dob_Id=o.Dob_Id', 'dorm_costs r', 'r', 1, 1, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (81, 'Wec_Id', 'r', 'ID号', 'r.Wec_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (81, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (81, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (81, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (81, 'Dob_Name', 'b', '宿舍楼', 'b.Dob_Name', NULL, 'text', 1, 0, 50, 90, NULL, NULL),
    (81, 'Roo_No', 'o', '房间号', 'o.Roo_No', NULL, 'text', 1, 1, 60, 60, NULL, NULL),
    (81, 'Wec_Month', 'r', '月份', 'r.Wec_Month', NULL, 'text', 1, 1, 70, 70, NULL, NULL),
    (81, 'Wec_Water', 'r', '水费', 'r.Wec_Water', NULL, 'real', 1, 2, 80, 60, 2, 0),
    (81, 'Wec_Elec', 'r', '电费', 'r.Wec_Elec', NULL, 'real', 1, 2, 90, 60, 2, 0),
    (81, 'Wec_Hot', 'r', '热水费', 'r.Wec_Hot', NULL, 'real', 1, 2, 100, 60, 2, 0),
    (81, 'Wec_Room', 'r', '房费', 'r.Wec_Room', NULL, 'real', 1, 2, 110, 60, 2, 0),
    (81, 'Wec_Total', 'r', '合计', 'r.Wec_Total', NULL, 'real', 1, 2, 120, 70, 2, 0),
    (81, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=81 AND a.RecId=r.Wec_Id)', NULL, 'int', 1, 1, 130, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (81, '水电费', 'ym', '费用月份', 'Wec_Month', 10, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(82, '人事异动', 'person_changes', 'Pec_Id', 'Pec_Id', 'r.Pec_Id', 'person_changes r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'person_changes r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (82, 'Pec_Id', 'r', 'ID号', 'r.Pec_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (82, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (82, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (82, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (82, 'Pec_Date', 'r', '生效日期', 'r.Pec_Date', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (82, 'Pec_Type', 'r', '异动类型', 'r.Pec_Type', NULL, 'text', 1, 0, 60, 90, NULL, NULL),
    (82, 'Pec_DepOldName', '', '原部门|部门', '(SELECT x.Dep_Name FROM departments x WHERE x.Dep_Id=r.Pec_DepOld)', NULL, 'text', 1, 0, 70, 110, NULL, NULL),
    (82, 'Pec_DepNewName', '', '新部门|部门', '(SELECT x.Dep_Name FROM departments x WHERE x.Dep_Id=r.Pec_DepNew)', NULL, 'text', 1, 0, 80, 110, NULL, NULL),
    (82, 'Pec_PositionOld', 'r', '原职位|职位', 'r.Pec_PositionOld', NULL, 'text', 1, 0, 90, 90, NULL, NULL),
    (82, 'Pec_PositionNew', 'r', '新职位|职位', 'r.Pec_PositionNew', NULL, 'text', 1, 0, 100, 90, NULL, NULL),
    (82, 'Pec_Remark', 'r', '备注', 'r.Pec_Remark', NULL, 'text', 1, 0, 110, 150, NULL, NULL),
    (82, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=82 AND a.RecId=r.Pec_Id)', NULL, 'int', 1, 1, 120, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (82, '人事异动', 'ymd', '异动日期', 'Pec_Date', 10, NULL),
    (82, '人事异动', 'string', '异动类型', 'Pec_Type', 20, NULL);
INSERT INTO view_types(ViewType, Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, HasEmployee, AuditSteps, PageSize) VALUES(83, '劳动合同', 'compacts', 'com_Id', 'com_Id', 'r.com_Id', 'compacts r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id', 'compacts r', 'r', 1, 2, 50);
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (83, 'com_Id', 'r', 'ID号', 'r.com_Id', NULL, 'int', 1, 1, 10, 60, NULL, NULL),
    (83, 'Jobnum', 'e', '工号', 'e.Jobnum', NULL, 'text', 1, 0, 20, 80, NULL, NULL),
    (83, 'EmpName', 'e', '姓名', 'e.EmpName', NULL, 'text', 1, 0, 30, 80, NULL, NULL),
    (83, 'Dep_Name', 'd', '部门', 'd.Dep_Name', NULL, 'text', 1, 0, 40, 120, NULL, NULL),
    (83, 'com_Begin', 'r', '开始|合同期', 'r.com_Begin', NULL, 'date', 1, 1, 50, 90, NULL, NULL),
    (83, 'com_End', 'r', '结束|合同期', 'r.com_End', NULL, 'date', 1, 1, 60, 90, NULL, NULL),
    (83, 'com_Years', 'r', '年|期限', 'r.com_Years', NULL, 'int', 1, 2, 70, 40, NULL, NULL),
    (83, 'com_Months', 'r', '月|期限', 'r.com_Months', NULL, 'int', 1, 2, 80, 40, NULL, NULL),
    (83, 'com_Probation', '', '试用期', 'CASE WHEN r.com_Probation=1 THEN ''是'' ELSE ''否'' END', 'r.com_Probation', 'text', 1, 1, 90, 70, NULL, NULL),
    (83, 'com_ProbEnd', 'r', '试用结束', 'r.com_ProbEnd', NULL, 'date', 1, 1, 100, 90, NULL, NULL),
    (83, 'com_Remark', 'r', '备注', 'r.com_Remark', NULL, 'text', 1, 0, 110, 150, NULL, NULL),
    (83, 'AuditLevel', '', '已审级|审核', '(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=83 AND a.RecId=r.com_Id)', NULL, 'int', 1, 1, 120, 60, NULL, NULL);
INSERT INTO filter_attributes(ViewType, GroupName, DataType, DisplayName, Field, Ord, Choices) VALUES
    (83, '劳动合同', 'ymd', '合同开始', 'com_Begin', 10, NULL),
    (83, '劳动合同', 'ymd', '合同结束', 'com_End', 20, NULL),
    (83, '劳动合同', 'bit', '有试用期', 'com_Probation', 30, NULL);

INSERT INTO view_codes(Vc_Kind, Vc_Name, Vc_Order) VALUES
    ('Afl_Type', '事假', 1), ('Afl_Type', '病假', 2), ('Afl_Type', '婚假', 3), ('Afl_Type', '产假', 4), ('Afl_Type', '丧假', 5),
    ('Rec_Type', '调休', 1), ('Rec_Type', '补休', 2),
    ('Ove_Type', '平时加班', 1), ('Ove_Type', '周末加班', 2), ('Ove_Type', '节假日加班', 3),
    ('Vac_Type', '年假', 1), ('Vac_Type', '公司假', 2), ('Vac_Type', '法定假', 3);

INSERT INTO ext_sources(Src_Id, Src_Name, NeedsEmployee) VALUES (1, '员工档案', 1), (2, '部门信息', 1);
INSERT INTO ext_fields(Src_Id, Field, Caption, Expr, DataType) VALUES
    (1, 'sex', '性别', 'e.sex', 'text'),
    (1, 'Position', '职位', 'e.Position', 'text'),
    (1, 'State', '在职状态', 'e.State', 'text'),
    (1, 'EntryDate', '入职日期', 'e.EntryDate', 'date'),
    (1, 'Birthday', '出生日期', 'e.Birthday', 'date'),
    (1, 'Phone', '电话', 'e.Phone', 'text'),
    (1, 'IDCard', '身份证号', 'e.IDCard', 'text'),
    (1, 'Education', '学历', 'e.Education', 'text'),
    (1, 'JobType', '工种', 'e.JobType', 'text'),
    (1, 'SalaryCard', '工资卡号', 'e.SalaryCard', 'text'),
    (2, 'Dep_TopName', '所属单位', '(SELECT t.Dep_Name FROM departments t WHERE t.Dep_Id=d.Dep_TopId)', 'text'),
    (2, 'Dep_Head', '部门负责人', 'd.Dep_Head', 'text');

INSERT INTO modules(Mod_Name, Mod_Order) VALUES
    ('人事管理', 1), ('考勤管理', 2), ('薪资管理', 3), ('宿舍管理', 4), ('系统管理', 5);
