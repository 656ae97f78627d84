-- Why each daily figure is what it is: the computation writes the reasons it decided by beside
-- the figures, and the daily view shows them.
ALTER TABLE attendance ADD COLUMN Att_Reason TEXT;
-- 1 when the day was worked on a night shift; the month counts these for the night allowance.
ALTER TABLE attendance ADD COLUMN Att_Night INTEGER NOT NULL DEFAULT 0;

-- The days a month's statistics cover (a month may run from the 26th to the 25th), its night
-- shifts and the night allowance in cents.
ALTER TABLE attendance_month ADD COLUMN Atm_From TEXT;
ALTER TABLE attendance_month ADD COLUMN Atm_To TEXT;
ALTER TABLE attendance_month ADD COLUMN Atm_NightShifts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE attendance_month ADD COLUMN Atm_NightAllowance INTEGER NOT NULL DEFAULT 0;

INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (42, 'Att_Reason', 'r', '计算说明', 'r.Att_Reason', NULL, 'text', 1, 0, 155, 420, NULL, NULL),
    (50, 'Atm_Period', '', '统计期间', '(r.Atm_From || ''~'' || r.Atm_To)', NULL, 'text', 1, 1, 55, 150, NULL, NULL),
    (50, 'Atm_NightShifts', 'r', '夜班(次)', 'r.Atm_NightShifts', NULL, 'int', 1, 2, 126, 60, NULL, NULL),
    (50, 'Atm_NightAllowance', '', '夜班津贴(元)', '(r.Atm_NightAllowance / 100.0)', NULL, 'real', 1, 2, 127, 80, 2, 0);
