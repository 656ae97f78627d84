-- Why a dated personnel record could not take effect when its day came, in the user's words; the
-- sweeper writes it and goes on with the other records.
ALTER TABLE person_changes ADD COLUMN Pec_Problem TEXT;
ALTER TABLE leave_applies ADD COLUMN Lea_Problem TEXT;
ALTER TABLE release_positions ADD COLUMN Rel_Problem TEXT;

-- Whether each change and reinstatement is in effect, waiting, or cannot take effect and why; a
-- target department that is gone shows before the day comes.
INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, CondExpr, DataType, Show, Align, Ord, Width, Decimals, Rounding) VALUES
    (82, 'Pec_State', '', '生效状态',
     'CASE WHEN r.Pec_Applied=1 THEN ''已生效'' WHEN r.Pec_DepNew IS NOT NULL AND NOT EXISTS (SELECT 1 FROM departments x WHERE x.Dep_Id=r.Pec_DepNew) THEN ''不能生效: 新部门已删除'' WHEN r.Pec_Problem IS NOT NULL THEN ''不能生效: '' || r.Pec_Problem ELSE ''待生效'' END',
     NULL, 'text', 1, 0, 115, 150, NULL, NULL),
    (16, 'Rel_State', '', '生效状态',
     'CASE WHEN r.Rel_Applied=1 THEN ''已生效'' WHEN r.Rel_DepId IS NOT NULL AND NOT EXISTS (SELECT 1 FROM departments x WHERE x.Dep_Id=r.Rel_DepId) THEN ''不能生效: 复职部门已删除'' WHEN r.Rel_Problem IS NOT NULL THEN ''不能生效: '' || r.Rel_Problem ELSE ''待生效'' END',
     NULL, 'text', 1, 0, 95, 150, NULL, NULL);
