-- Attendance set-up: the work calendar, shifts and their segments, shift groups, default
-- schedules, rest rules and the HR parameters. The attendance computation reads all of it.
-- Times of day are kept twice: as the "HH:MM" texts users typed and as minutes, which is what
-- computations should use.

-- Date types of the work calendar. Dt_Kind tells the computation what a day of the type is:
-- 0 working day, 1 rest day, 2 public holiday. The first eight types come with the system
-- (Dt_System = 1): they cannot be renamed, and their ids never change.
CREATE TABLE date_types (
    Dt_Id INTEGER PRIMARY KEY,
    Dt_Name TEXT NOT NULL,
    Dt_Color INTEGER NOT NULL DEFAULT 0,   -- red in the low byte, then green, then blue
    Dt_Kind INTEGER NOT NULL DEFAULT 0 CHECK (Dt_Kind IN (0, 1, 2)),
    Dt_System INTEGER NOT NULL DEFAULT 0
);

INSERT INTO date_types(Dt_Id, Dt_Name, Dt_Color, Dt_Kind, Dt_System) VALUES
    (1, '工作日', 200 + 230 * 256 + 200 * 65536, 0, 1),
    (2, '休息日', 250 + 220 * 256 + 150 * 65536, 1, 1),
    (3, '法定节假日', 250 + 150 * 256 + 150 * 65536, 2, 1),
    (4, '调班工作日', 170 + 210 * 256 + 250 * 65536, 0, 1),
    (5, '公司假日', 240 + 200 * 256 + 240 * 65536, 1, 1),
    (6, '停工日', 200 + 200 * 256 + 200 * 65536, 1, 1),
    (7, '盘点日', 230 + 230 * 256 + 150 * 65536, 0, 1),
    (8, '培训日', 180 + 230 * 256 + 230 * 65536, 0, 1);

-- The type of each day. A day without a row has no type; deleting a type leaves its days
-- without one.
CREATE TABLE calendar_days (
    Cal_Date TEXT PRIMARY KEY,             -- %Y-%m-%d
    Dt_Id INTEGER NOT NULL REFERENCES date_types(Dt_Id) ON DELETE CASCADE
);

-- Big and small weeks, by the Saturday that ends the week (weeks run Sunday to Saturday).
-- A week without a row, or with Cw_Small = 0, is a big week.
CREATE TABLE calendar_weeks (
    Cw_Saturday TEXT PRIMARY KEY,          -- %Y-%m-%d
    Cw_Small INTEGER NOT NULL DEFAULT 0 CHECK (Cw_Small IN (0, 1))
);

-- Shifts. Ids 1..1000 are shifts and ids above 1000 shift groups, so that one number in a
-- schedule day or a default schedule names either (see shift_palette).
CREATE TABLE shifts (
    Ban_Id INTEGER PRIMARY KEY CHECK (Ban_Id BETWEEN 1 AND 1000),
    Ban_Name TEXT NOT NULL UNIQUE,
    Ban_Night INTEGER NOT NULL DEFAULT 0 CHECK (Ban_Night IN (0, 1))
);

-- One to four segments per shift, in the order of Seg_Start. Seg_Start and Seg_End are
-- minutes from midnight of the day the shift is scheduled on, with 1440 added for a time on
-- the next day: a night segment 22:00 to 06:00 is 1320 to 1800. Times = Seg_End - Seg_Start.
-- Flags are 0/1; the punch windows and tolerances are minutes (0 = off for the last four).
CREATE TABLE shift_segments (
    Seg_Id INTEGER PRIMARY KEY,
    Ban_Id INTEGER NOT NULL REFERENCES shifts(Ban_Id) ON DELETE CASCADE,
    Seg_Start INTEGER NOT NULL,
    Seg_End INTEGER NOT NULL,
    Isot INTEGER NOT NULL DEFAULT 0,        -- the whole segment is overtime
    Times INTEGER NOT NULL,                 -- length in minutes
    s_IsTomorrow INTEGER NOT NULL DEFAULT 0,
    s_begin TEXT NOT NULL,                  -- "HH:MM" as entered (minute 60 is allowed)
    s_Isfree INTEGER NOT NULL DEFAULT 0,    -- no start punch needed
    s_float INTEGER NOT NULL DEFAULT 0,     -- start floats with the actual punch
    s_pValid INTEGER NOT NULL DEFAULT 0,    -- a start punch counts from this many minutes before
    s_nValid INTEGER NOT NULL DEFAULT 0,    -- ... to this many minutes after the start
    s_Early INTEGER NOT NULL DEFAULT 0,     -- arriving more than this early is overtime
    s_Later INTEGER NOT NULL DEFAULT 0,     -- lateness up to this is not counted
    x_IsTomorrow INTEGER NOT NULL DEFAULT 0,
    x_end TEXT NOT NULL,
    x_Isfree INTEGER NOT NULL DEFAULT 0,
    x_float INTEGER NOT NULL DEFAULT 0,
    x_pValid INTEGER NOT NULL DEFAULT 0,    -- an end punch counts from this many minutes before
    x_nValid INTEGER NOT NULL DEFAULT 0,    -- ... to this many minutes after the end
    x_Early INTEGER NOT NULL DEFAULT 0,     -- leaving early by up to this is not counted
    x_Later INTEGER NOT NULL DEFAULT 0,     -- leaving more than this late is overtime
    CHECK (Seg_Start < Seg_End)
);
CREATE INDEX shift_segments_shift ON shift_segments(Ban_Id, Seg_Start);

-- Shift groups: a day scheduled with a group works whichever of its shifts the punches fit.
CREATE TABLE shift_groups (
    Bg_Id INTEGER PRIMARY KEY CHECK (Bg_Id > 1000),
    Bg_Name TEXT NOT NULL UNIQUE
);

CREATE TABLE shift_group_members (
    Bg_Id INTEGER NOT NULL REFERENCES shift_groups(Bg_Id) ON DELETE CASCADE,
    Ban_Id INTEGER NOT NULL REFERENCES shifts(Ban_Id) ON DELETE CASCADE,
    PRIMARY KEY (Bg_Id, Ban_Id)
);

-- Every number a schedule may hold, with its name. Pal_Kind 1 = shift, 2 = shift group.
CREATE VIEW shift_palette AS
    SELECT Ban_Id AS Pal_Id, Ban_Name AS Pal_Name, 1 AS Pal_Kind FROM shifts
    UNION ALL
    SELECT Bg_Id AS Pal_Id, Bg_Name AS Pal_Name, 2 AS Pal_Kind FROM shift_groups;

-- Month schedules are the rows of "schedules" (Pai_D1..Pai_D31: a palette id, 0 or NULL for
-- none). The default schedule of an employee is employees.DefaultScheduleId (0 = none); it
-- applies on days no month schedule covers.

-- Rest rules of an employee. The three kinds add up: a day is a rest day when any of them
-- says so.
--  weekly: xs_z0 (Sunday) .. xs_z6 (Saturday). With xs_DivBigorSmall = 1 the Saturday rest
--          is taken only in small weeks (calendar_weeks); the other days rest every week.
--  monthly day numbers: Rest_Days, two-digit day numbers joined by "," ("05,20"), or NULL.
--  last N days of each month: Rest_LastN (1..28), 0 = off.
-- LestDayCalot = 1: punches on rest days count as working hours; 0: they do not.
CREATE TABLE rest_rules (
    EmpId INTEGER PRIMARY KEY REFERENCES employees(EmpId) ON DELETE CASCADE,
    xs_z0 INTEGER NOT NULL DEFAULT 0,
    xs_z1 INTEGER NOT NULL DEFAULT 0,
    xs_z2 INTEGER NOT NULL DEFAULT 0,
    xs_z3 INTEGER NOT NULL DEFAULT 0,
    xs_z4 INTEGER NOT NULL DEFAULT 0,
    xs_z5 INTEGER NOT NULL DEFAULT 0,
    xs_z6 INTEGER NOT NULL DEFAULT 0,
    xs_DivBigorSmall INTEGER NOT NULL DEFAULT 0,
    Rest_Days TEXT,
    Rest_LastN INTEGER NOT NULL DEFAULT 0 CHECK (Rest_LastN BETWEEN 0 AND 28),
    LestDayCalot INTEGER NOT NULL DEFAULT 1
);

-- The 37 numbered HR parameters, values as texts. 1 job number prefix, 2 job number length,
-- 3..10 and 22, 25..34 audit levels (see hr_audit_views), 11 rounding precision of daily
-- hours in minutes, 12 regular hours above the maximum become 1 overtime / 2 compensatory
-- overtime / 0 neither, 13 maximum regular hours, 14 maximum rest-day overtime hours,
-- 15 maximum holiday overtime hours, 16 regular hours satisfied first, 17 convert 1 before /
-- 2 after rounding, 18 rest-day overtime above its maximum becomes compensatory, 19 the same
-- for holidays, 20 holiday overtime to compensatory leave ratio (1:value), 21 mark
-- supplementary punches, 23 maximum overtime hours on a working day, 24 working-day overtime
-- above its maximum becomes compensatory. 35..37 counting periods, 14 characters each:
-- enabled flag, end-valid flag, blank, "HH:MM" start, blank, "HH:MM" end ("11 08:30 17:00").
-- A value of 0 switches its function off.
CREATE TABLE hr_parameters (
    no INTEGER PRIMARY KEY CHECK (no BETWEEN 1 AND 37),
    value TEXT NOT NULL DEFAULT '',
    Hp_Name TEXT NOT NULL DEFAULT ''
);

-- Which view type's audit steps each audit-level parameter sets.
CREATE TABLE hr_audit_views (
    no INTEGER PRIMARY KEY REFERENCES hr_parameters(no),
    ViewType INTEGER NOT NULL REFERENCES view_types(ViewType)
);

INSERT INTO hr_parameters(no, value, Hp_Name) VALUES
    (1, 'DZ', '工号开始字母'), (2, '6', '工号长度'),
    (3, '0', '离职申请审核等级'), (4, '0', '复职申请审核等级'), (5, '0', '请假条审核等级'),
    (6, '0', '休假单审核等级'), (7, '0', '加班单审核等级'), (8, '0', '出差单审核等级'),
    (9, '0', '放假单审核等级'), (10, '0', '日考勤审核等级'),
    (11, '30', '日考勤小时折算精度'), (12, '1', '正班超出最大值折算'), (13, '8', '正班最大值'),
    (14, '12', '休息日加班最大值'), (15, '12', '节假日加班最大值'), (16, '0', '正班优先满足'),
    (17, '2', '精度计算前/后折算'), (18, '0', '休息日加班超出最大值折算为调休加班'),
    (19, '0', '节假日加班超出最大值折算为调休加班'), (20, '1', '节假日加班折算调休赔率'),
    (21, '1', '是否标注补卡'), (22, '0', '月考勤审核等级'), (23, '4', '正班日加班最大值'),
    (24, '0', '正班日加班超出最大值折算为调休加班'),
    (25, '0', '基础薪资审核等级'), (26, '0', '福利薪资审核等级'), (27, '0', '计件薪资审核等级'),
    (28, '0', '薪资报表审核等级'), (29, '0', '入住记录审核等级'), (30, '0', '搬离记录审核等级'),
    (31, '0', '水电记录审核等级'), (32, '0', '人事异动审核等级'), (33, '0', '劳动合同审核等级'),
    (34, '0', '水电费用审核等级'),
    (35, '00 00:00 00:00', '时段统计1'), (36, '00 00:00 00:00', '时段统计2'), (37, '00 00:00 00:00', '时段统计3');

INSERT INTO hr_audit_views(no, ViewType) VALUES
    (3, 11), (4, 16), (5, 31), (6, 32), (7, 33), (8, 34), (9, 36), (10, 42), (22, 50),
    (25, 73), (26, 70), (27, 71), (28, 72), (29, 77), (30, 78), (31, 80), (32, 82), (33, 83), (34, 81);

-- The audit levels start as the steps the views already have.
UPDATE hr_parameters SET value = (
    SELECT CAST(v.AuditSteps AS TEXT) FROM hr_audit_views a JOIN view_types v ON v.ViewType = a.ViewType
    WHERE a.no = hr_parameters.no)
WHERE no IN (SELECT no FROM hr_audit_views a JOIN view_types v ON v.ViewType = a.ViewType);

-- Extended parameters. Par_Key is the stable name code reads; Par_Type is the value type the
-- client checks ("整数", "小数", "日期"; anything else is free text).
CREATE TABLE ext_parameters (
    Par_Id INTEGER PRIMARY KEY,
    Par_Key TEXT NOT NULL UNIQUE,
    Par_Module TEXT NOT NULL,
    Par_Desc TEXT NOT NULL,
    Par_Type TEXT NOT NULL,
    Par_Value TEXT NOT NULL DEFAULT '',
    Par_Enabled INTEGER NOT NULL DEFAULT 1 CHECK (Par_Enabled IN (0, 1)),
    Par_Remark TEXT NOT NULL DEFAULT '',
    Par_Order INTEGER NOT NULL DEFAULT 0
);

INSERT INTO ext_parameters(Par_Key, Par_Module, Par_Desc, Par_Type, Par_Value, Par_Enabled, Par_Remark, Par_Order) VALUES
    ('attendance.start_date', '考勤管理', '考勤启用日期', '日期', '2025-01-01', 1, '此日期之前的日期不计算考勤', 10),
    ('attendance.month_end_day', '考勤管理', '月考勤截止日', '整数', '31', 1, '月考勤统计到每月的这一天为止,31为自然月', 20),
    ('attendance.absent_after', '考勤管理', '迟到超过分钟数按旷工计', '整数', '120', 1, '0为不启用', 30),
    ('attendance.night_allowance', '考勤管理', '夜班津贴(元/班)', '小数', '15.00', 0, '启用后按夜班出勤次数计入月考勤', 40),
    ('personnel.probation_months', '人事管理', '默认试用期(月)', '整数', '3', 1, '新建劳动合同时的默认试用期', 50),
    ('payroll.tax_threshold', '薪资管理', '个税起征点(元/月)', '小数', '5000', 1, '', 60),
    ('payroll.pay_day', '薪资管理', '发薪日', '整数', '10', 1, '每月发放上月工资的日期', 70),
    ('dormitory.meter_day', '宿舍管理', '水电抄表日', '整数', '25', 1, '', 80),
    ('system.company_name', '系统管理', '公司名称', '文本', '多卓演示公司', 1, '报表抬头使用', 90);

-- The schedule view shows the names of the shifts and groups, not their numbers.
UPDATE view_fields SET Expr = '(SELECT p.Pal_Name FROM shift_palette p WHERE p.Pal_Id=r.' || Field || ')',
    Alias = '', DataType = 'text', CondExpr = NULL, Width = 56, Align = 1
WHERE ViewType = 9 AND Field LIKE 'Pai_D%';
