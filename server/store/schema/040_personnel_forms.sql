-- Personnel records take effect on their effective date: until then they wait, and the server
-- applies them when the day has come. Rows that were there before are history, already applied.
ALTER TABLE person_changes ADD COLUMN Pec_Applied INTEGER NOT NULL DEFAULT 1;
ALTER TABLE leave_applies ADD COLUMN Lea_Applied INTEGER NOT NULL DEFAULT 1;
ALTER TABLE release_positions ADD COLUMN Rel_Applied INTEGER NOT NULL DEFAULT 1;
-- The job number the employee had before the reinstatement.
ALTER TABLE release_positions ADD COLUMN Rel_OldJobnum TEXT;
CREATE INDEX person_changes_due ON person_changes(Pec_Applied, Pec_Date);
CREATE INDEX leave_applies_due ON leave_applies(Lea_Applied, Lea_Date);
CREATE INDEX release_positions_due ON release_positions(Rel_Applied, Rel_Date);
CREATE INDEX release_positions_emp ON release_positions(EmpId);

-- Job numbers held for a reinstated employee: the one given up when the reinstatement gave a new
-- one, and the new one while the reinstatement waits for its date. Nobody else may take them.
CREATE TABLE reserved_jobnums (
    Jobnum TEXT PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Rel_LeaId INTEGER NOT NULL
);
CREATE INDEX reserved_jobnums_rel ON reserved_jobnums(Rel_LeaId);

-- The choices of the personnel forms.
INSERT INTO dict_index(Dic_Name, Dic_Key, Dic_System) VALUES
    ('调动类型', 'Pec_type', 1),
    ('调动后职位', 'Pec_PositionNew', 1),
    ('离职类型', 'Lea_Type', 1),
    ('离职原因', 'Lea_Because', 1),
    ('职位交接情况', 'Lea_PositionJZ', 1)
ON CONFLICT DO NOTHING;

INSERT INTO dict_items(Dic_Id, Dit_Name, Dit_Order, Dit_System)
SELECT i.Dic_Id, v.name, v.ord, 1 FROM dict_index i JOIN (
    SELECT 'Pec_type' k, '调岗' name, 1 ord UNION ALL SELECT 'Pec_type', '晋升', 2
    UNION ALL SELECT 'Pec_type', '调部门', 3 UNION ALL SELECT 'Pec_type', '降职', 4
    UNION ALL SELECT 'Pec_type', '轮岗', 5
    UNION ALL SELECT 'Lea_Type', '辞职', 1 UNION ALL SELECT 'Lea_Type', '辞退', 2
    UNION ALL SELECT 'Lea_Type', '合同到期', 3 UNION ALL SELECT 'Lea_Type', '退休', 4
    UNION ALL SELECT 'Lea_Type', '自动离职', 5
    UNION ALL SELECT 'Lea_Because', '个人发展', 1 UNION ALL SELECT 'Lea_Because', '家庭原因', 2
    UNION ALL SELECT 'Lea_Because', '薪资待遇', 3 UNION ALL SELECT 'Lea_Because', '身体原因', 4
    UNION ALL SELECT 'Lea_Because', '回老家', 5 UNION ALL SELECT 'Lea_Because', '其他', 6
    UNION ALL SELECT 'Lea_PositionJZ', '已交接', 1 UNION ALL SELECT 'Lea_PositionJZ', '部分交接', 2
    UNION ALL SELECT 'Lea_PositionJZ', '未交接', 3
) v ON v.k = i.Dic_Key
ON CONFLICT DO NOTHING;

-- The new positions a change offers are the company's positions.
INSERT INTO dict_items(Dic_Id, Dit_Name, Dit_Order, Dit_System)
SELECT n.Dic_Id, p.Dit_Name, p.Dit_Order, 1 FROM dict_index n, dict_items p JOIN dict_index pi ON pi.Dic_Id = p.Dic_Id
WHERE n.Dic_Key = 'Pec_PositionNew' AND pi.Dic_Key = 'Position'
ON CONFLICT DO NOTHING;

-- The changes and reinstatements in effect, in the order they took effect: an employee's
-- department and position are those of the latest by effective date, then by this order.
CREATE TABLE placements (
    Pla_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Pla_Date TEXT NOT NULL,
    Pla_Kind INTEGER NOT NULL, -- 0 reinstatement (by its resignation id), 1 personnel change
    Pla_RecId INTEGER NOT NULL,
    UNIQUE (Pla_Kind, Pla_RecId)
);
CREATE INDEX placements_emp ON placements(EmpId, Pla_Date);
INSERT INTO placements(EmpId, Pla_Date, Pla_Kind, Pla_RecId)
SELECT EmpId, d, k, i FROM (
    SELECT EmpId, Pec_Date AS d, 1 AS k, Pec_Id AS i FROM person_changes
    UNION ALL SELECT EmpId, Rel_Date, 0, Rel_LeaId FROM release_positions
) x ORDER BY d, k, i;
