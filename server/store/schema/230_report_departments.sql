-- Report sources carry the department of each row, so a user fenced to some departments sees
-- only their rows in report data.
DROP VIEW IF EXISTS v_rep_staff;
CREATE VIEW v_rep_staff AS
SELECT d.Dep_Name AS Dep_Name, e.Jobnum AS Jobnum, e.EmpName AS EmpName, e.sex AS sex, e.Position AS Position,
       e.EntryDate AS EntryDate, e.Phone AS Phone, e.State AS State, e.Dep_Id AS Dep_Id
FROM employees e JOIN departments d ON d.Dep_Id = e.Dep_Id;

UPDATE report_routines SET Rt_Sql = replace(Rt_Sql, 'SELECT d.Dep_Name AS Dep_Name,',
                                            'SELECT e.Dep_Id AS Dep_Id, d.Dep_Name AS Dep_Name,')
WHERE Rt_Name IN ('rp_attendance_month', 'rp_salary_month') AND Rt_Sql NOT LIKE '%AS Dep_Id%';
