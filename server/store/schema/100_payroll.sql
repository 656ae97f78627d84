-- Payroll: computed columns of the record views, the formulas of the monthly salary, the
-- descriptions of the reserved salary items, and the salary row's inputs.

-- Computed columns ("Ex_..."): an expression over the record's own columns, evaluated by the
-- server whenever rows are read. Each has a view_fields row (CalcId) so it shows, sorts into
-- the column settings and can be hidden like any other column.
CREATE TABLE calc_fields (
    Cf_Id INTEGER PRIMARY KEY,
    ViewType INTEGER NOT NULL REFERENCES view_types(ViewType),
    Cf_Name TEXT NOT NULL,
    Cf_Caption TEXT NOT NULL,
    Cf_Formula TEXT NOT NULL,     -- as the user typed it (quotes single)
    UNIQUE (ViewType, Cf_Name)
);
ALTER TABLE view_fields ADD COLUMN CalcId INTEGER;

-- Assignment lists run in Fm_Order over each computed salary row. Fm_State: 0 never enabled,
-- 1 enabled, 2 switched off; only enabled ones run.
CREATE TABLE calc_formulas (
    Fm_Id INTEGER PRIMARY KEY,
    ViewType INTEGER NOT NULL REFERENCES view_types(ViewType),
    Fm_Order INTEGER NOT NULL CHECK (Fm_Order > 0),
    Fm_Mode INTEGER NOT NULL DEFAULT 0,
    Fm_Desc TEXT NOT NULL,
    Fm_Text TEXT NOT NULL,
    Fm_State INTEGER NOT NULL DEFAULT 0 CHECK (Fm_State BETWEEN 0 AND 2)
);
CREATE INDEX calc_formulas_type ON calc_formulas(ViewType, Fm_Order);

CREATE TABLE salary_reserved (
    ViewType INTEGER NOT NULL,
    Item INTEGER NOT NULL CHECK (Item BETWEEN 1 AND 10),
    Descr TEXT NOT NULL,
    PRIMARY KEY (ViewType, Item)
);
INSERT INTO salary_reserved(ViewType, Item, Descr) VALUES
    (73, 1, '预留1'), (73, 2, '预留2'), (73, 3, '预留3'), (73, 4, '预留4'), (73, 5, '预留5'),
    (73, 6, '预留6'), (73, 7, '预留7'), (73, 8, '预留8'), (73, 9, '预留9'), (73, 10, '预留10');

-- The salary row keeps what it was computed from, so formulas can read it and people can check it.
ALTER TABLE salary_month ADD COLUMN Sam_Meal REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Fuel REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Phone REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_House REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Travel REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R1 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R2 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R3 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R4 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R5 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R6 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R7 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R8 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R9 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_R10 REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_DaysDue REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_DaysWorked REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_WorkHours REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Late REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Early REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Absent REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_AbsentDays REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_OvertimeHours REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_RestOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_HolidayOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_LeaveHours REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_Dorm REAL NOT NULL DEFAULT 0;
ALTER TABLE salary_month ADD COLUMN Sam_ComputedAt TEXT;

INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (72, 'Sam_DaysWorked', 'r', '出勤天数', 'r.Sam_DaysWorked', NULL, 'real', 1, 2, 52, 60, 1, 0),
    (72, 'Sam_OvertimeHours', 'r', '加班时数', 'r.Sam_OvertimeHours', NULL, 'real', 1, 2, 54, 60, 1, 0),
    (72, 'Sam_Dorm', 'r', '宿舍费', 'r.Sam_Dorm', NULL, 'real', 1, 2, 105, 70, 2, 0),
    (72, 'Sam_Meal', 'r', '餐补', 'r.Sam_Meal', NULL, 'real', 0, 2, 140, 60, 2, 0),
    (72, 'Sam_Fuel', 'r', '油补', 'r.Sam_Fuel', NULL, 'real', 0, 2, 141, 60, 2, 0),
    (72, 'Sam_Phone', 'r', '话补', 'r.Sam_Phone', NULL, 'real', 0, 2, 142, 60, 2, 0),
    (72, 'Sam_House', 'r', '房补', 'r.Sam_House', NULL, 'real', 0, 2, 143, 60, 2, 0),
    (72, 'Sam_Travel', 'r', '差旅费', 'r.Sam_Travel', NULL, 'real', 0, 2, 144, 60, 2, 0),
    (72, 'Sam_R1', 'r', '预留1', 'r.Sam_R1', NULL, 'real', 0, 2, 145, 60, 2, 0),
    (72, 'Sam_R2', 'r', '预留2', 'r.Sam_R2', NULL, 'real', 0, 2, 146, 60, 2, 0),
    (72, 'Sam_R3', 'r', '预留3', 'r.Sam_R3', NULL, 'real', 0, 2, 147, 60, 2, 0),
    (72, 'Sam_R4', 'r', '预留4', 'r.Sam_R4', NULL, 'real', 0, 2, 148, 60, 2, 0),
    (72, 'Sam_R5', 'r', '预留5', 'r.Sam_R5', NULL, 'real', 0, 2, 149, 60, 2, 0),
    (72, 'Sam_R6', 'r', '预留6', 'r.Sam_R6', NULL, 'real', 0, 2, 150, 60, 2, 0),
    (72, 'Sam_R7', 'r', '预留7', 'r.Sam_R7', NULL, 'real', 0, 2, 151, 60, 2, 0),
    (72, 'Sam_R8', 'r', '预留8', 'r.Sam_R8', NULL, 'real', 0, 2, 152, 60, 2, 0),
    (72, 'Sam_R9', 'r', '预留9', 'r.Sam_R9', NULL, 'real', 0, 2, 153, 60, 2, 0),
    (72, 'Sam_R10', 'r', '预留10', 'r.Sam_R10', NULL, 'real', 0, 2, 154, 60, 2, 0),
    (72, 'Sam_DaysDue', 'r', '应出勤天数', 'r.Sam_DaysDue', NULL, 'real', 0, 2, 155, 60, 1, 0),
    (72, 'Sam_WorkHours', 'r', '出勤时数', 'r.Sam_WorkHours', NULL, 'real', 0, 2, 156, 60, 1, 0),
    (72, 'Sam_Late', 'r', '迟到分钟', 'r.Sam_Late', NULL, 'real', 0, 2, 157, 60, 0, 0),
    (72, 'Sam_Early', 'r', '早退分钟', 'r.Sam_Early', NULL, 'real', 0, 2, 158, 60, 0, 0),
    (72, 'Sam_Absent', 'r', '旷工分钟', 'r.Sam_Absent', NULL, 'real', 0, 2, 159, 60, 0, 0),
    (72, 'Sam_AbsentDays', 'r', '旷工天数', 'r.Sam_AbsentDays', NULL, 'real', 0, 2, 160, 60, 1, 0),
    (72, 'Sam_RestOvertime', 'r', '休息日加班', 'r.Sam_RestOvertime', NULL, 'real', 0, 2, 161, 60, 1, 0),
    (72, 'Sam_HolidayOvertime', 'r', '节假日加班', 'r.Sam_HolidayOvertime', NULL, 'real', 0, 2, 162, 60, 1, 0),
    (72, 'Sam_LeaveHours', 'r', '请假时数', 'r.Sam_LeaveHours', NULL, 'real', 0, 2, 163, 60, 1, 0),
    (72, 'Sam_ComputedAt', 'r', '计算时间', 'r.Sam_ComputedAt', NULL, 'text', 0, 0, 164, 130, NULL, NULL);
