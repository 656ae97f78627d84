-- Absences, trips, punches and the computed attendance: what the forms and the computation
-- keep beyond the view columns.

-- The shift an absence applies to in each shift group of its employee ("group:shift" pairs of
-- the form). A day scheduled with a group uses that shift while the absence covers it.
CREATE TABLE absence_shifts (
    ViewType INTEGER NOT NULL,
    RecId INTEGER NOT NULL,
    GroupId INTEGER NOT NULL,
    ShiftId INTEGER NOT NULL,
    PRIMARY KEY (ViewType, RecId, GroupId)
);

-- Everyone on a trip, the first of them also in evection.EmpId.
CREATE TABLE evection_members (
    Eve_Id INTEGER NOT NULL REFERENCES evection(Eve_Id) ON DELETE CASCADE,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    PRIMARY KEY (Eve_Id, EmpId)
);
INSERT INTO evection_members(Eve_Id, EmpId) SELECT Eve_Id, EmpId FROM evection;
CREATE INDEX evection_members_emp ON evection_members(EmpId);

-- Supplementary punches are entered by hand rather than read from a terminal.
ALTER TABLE card_data ADD COLUMN Card_Patch INTEGER NOT NULL DEFAULT 0;
UPDATE card_data SET Card_Patch = 1 WHERE Card_Mark = '补卡';

-- One computed row per employee and day; a computation replaces it.
DELETE FROM attendance WHERE Att_Id NOT IN (SELECT MIN(Att_Id) FROM attendance GROUP BY EmpId, Att_Date);
DROP INDEX attendance_emp;
CREATE UNIQUE INDEX attendance_emp ON attendance(EmpId, Att_Date);
ALTER TABLE attendance ADD COLUMN Att_DayType TEXT;
ALTER TABLE attendance ADD COLUMN Att_DueHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_RestOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_HolidayOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_CompHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_TripHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_Period1 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_Period2 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_Period3 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance ADD COLUMN Att_ComputedAt TEXT;

ALTER TABLE attendance_month ADD COLUMN Atm_WorkHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_LateTimes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_EarlyTimes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_AbsentDays REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_RestOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_HolidayOvertime REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_CompHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_TripHours REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_Period1 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_Period2 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_Period3 REAL NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_ComputedAt TEXT;

-- The new figures in the views, after the columns they had.
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (42, 'Att_DayType', 'r', '日类型', 'r.Att_DayType', NULL, 'text', 1, 1, 55, 60, NULL, NULL),
    (42, 'Att_DueHours', 'r', '应出勤(时)', 'r.Att_DueHours', NULL, 'real', 0, 2, 85, 70, 1, 0),
    (42, 'Att_RestOvertime', 'r', '休息日|加班(时)', 'r.Att_RestOvertime', NULL, 'real', 1, 2, 132, 60, 1, 0),
    (42, 'Att_HolidayOvertime', 'r', '节假日|加班(时)', 'r.Att_HolidayOvertime', NULL, 'real', 1, 2, 134, 60, 1, 0),
    (42, 'Att_CompHours', 'r', '调休加班(时)', 'r.Att_CompHours', NULL, 'real', 0, 2, 136, 70, 1, 0),
    (42, 'Att_TripHours', 'r', '出差(时)', 'r.Att_TripHours', NULL, 'real', 0, 2, 145, 60, 1, 0),
    (50, 'Atm_WorkHours', 'r', '工时', 'r.Atm_WorkHours', NULL, 'real', 1, 2, 75, 60, 1, 0),
    (50, 'Atm_LateTimes', 'r', '迟到(次)', 'r.Atm_LateTimes', NULL, 'int', 1, 2, 85, 60, NULL, NULL),
    (50, 'Atm_EarlyTimes', 'r', '早退(次)', 'r.Atm_EarlyTimes', NULL, 'int', 1, 2, 95, 60, NULL, NULL),
    (50, 'Atm_AbsentDays', 'r', '旷工(天)', 'r.Atm_AbsentDays', NULL, 'real', 0, 2, 105, 60, 1, 0),
    (50, 'Atm_RestOvertime', 'r', '休息日|加班(时)', 'r.Atm_RestOvertime', NULL, 'real', 1, 2, 112, 60, 1, 0),
    (50, 'Atm_HolidayOvertime', 'r', '节假日|加班(时)', 'r.Atm_HolidayOvertime', NULL, 'real', 1, 2, 114, 60, 1, 0),
    (50, 'Atm_CompHours', 'r', '调休加班(时)', 'r.Atm_CompHours', NULL, 'real', 0, 2, 116, 70, 1, 0),
    (50, 'Atm_TripHours', 'r', '出差(时)', 'r.Atm_TripHours', NULL, 'real', 0, 2, 125, 60, 1, 0);
