-- What a month pays before anything is taken off, written by the computation beside net pay so
-- that both follow one rule: the pay items and the reserved items marked as pay.
ALTER TABLE salary_month ADD COLUMN Sam_Gross REAL NOT NULL DEFAULT 0;

INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding)
VALUES (72, 'Sam_Gross', 'r', '应发工资', 'r.Sam_Gross', NULL, 'real', 1, 2, 115, 80, 2, 0);

INSERT INTO field_captions(Fc_Table, Fc_Column, Fc_Caption) VALUES ('salary_month', 'sam_gross', '应发工资');
