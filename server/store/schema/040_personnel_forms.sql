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
