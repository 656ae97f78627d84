-- What a month pays before anything is taken off, written by the computation beside net pay so
-- that both follow one rule: the pay items and the reserved items marked as pay.
ALTER TABLE salary_month ADD COLUMN Sam_Gross REAL NOT NULL DEFAULT 0;

-- Months computed before: net pay plus what was taken off from it is what was paid before.
UPDATE salary_month SET Sam_Gross = ROUND(CAST(Sam_Total + Sam_Deduct
    + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=1 AND Kind=1) THEN COALESCE(Sam_R1, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=2 AND Kind=1) THEN COALESCE(Sam_R2, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=3 AND Kind=1) THEN COALESCE(Sam_R3, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=4 AND Kind=1) THEN COALESCE(Sam_R4, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=5 AND Kind=1) THEN COALESCE(Sam_R5, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=6 AND Kind=1) THEN COALESCE(Sam_R6, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=7 AND Kind=1) THEN COALESCE(Sam_R7, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=8 AND Kind=1) THEN COALESCE(Sam_R8, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=9 AND Kind=1) THEN COALESCE(Sam_R9, 0) ELSE 0 END + CASE WHEN EXISTS (SELECT 1 FROM salary_reserved WHERE ViewType=73 AND Item=10 AND Kind=1) THEN COALESCE(Sam_R10, 0) ELSE 0 END AS NUMERIC), 2);

INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding)
VALUES (72, 'Sam_Gross', 'r', '应发工资', 'r.Sam_Gross', NULL, 'real', 1, 2, 115, 80, 2, 0);

INSERT INTO field_captions(Fc_Table, Fc_Column, Fc_Caption) VALUES ('salary_month', 'sam_gross', '应发工资');
