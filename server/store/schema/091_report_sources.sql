-- What the demo reports read: a staff view and two routines with a month parameter.
CREATE VIEW v_rep_staff AS
SELECT d.Dep_Name AS Dep_Name, e.Jobnum AS Jobnum, e.EmpName AS EmpName, e.sex AS sex, e.Position AS Position,
       e.EntryDate AS EntryDate, e.Phone AS Phone, e.State AS State
FROM employees e JOIN departments d ON d.Dep_Id = e.Dep_Id;

INSERT INTO report_routines(Rt_Name, Rt_Kind, Rt_Desc, Rt_Sql) VALUES
('rp_attendance_month', 'procedure', '月度考勤汇总',
 'SELECT d.Dep_Name AS Dep_Name, e.Jobnum AS Jobnum, e.EmpName AS EmpName, a.Atm_DaysDue AS Atm_DaysDue, '
 || 'a.Atm_DaysWorked AS Atm_DaysWorked, a.Atm_Late AS Atm_Late, a.Atm_Early AS Atm_Early, '
 || 'a.Atm_Absent AS Atm_Absent, a.Atm_Overtime AS Atm_Overtime, a.Atm_Leave AS Atm_Leave '
 || 'FROM attendance_month a JOIN employees e ON e.EmpId = a.EmpId JOIN departments d ON d.Dep_Id = e.Dep_Id '
 || 'WHERE a.Atm_Month = @Month'),
('rp_salary_month', 'procedure', '月度工资表',
 'SELECT d.Dep_Name AS Dep_Name, e.Jobnum AS Jobnum, e.EmpName AS EmpName, s.Sam_Base AS Sam_Base, '
 || 's.Sam_Allowance AS Sam_Allowance, s.Sam_Overtime AS Sam_Overtime, s.Sam_Piece AS Sam_Piece, '
 || 's.Sam_Welfare AS Sam_Welfare, s.Sam_Deduct AS Sam_Deduct, s.Sam_Total AS Sam_Total '
 || 'FROM salary_month s JOIN employees e ON e.EmpId = s.EmpId JOIN departments d ON d.Dep_Id = e.Dep_Id '
 || 'WHERE s.Sam_Month = @Month');

INSERT INTO report_routine_params(Rt_Id, Prm_Name, Prm_Desc, Prm_Type, Prm_Order)
SELECT Rt_Id, '@Month', CASE Rt_Name WHEN 'rp_attendance_month' THEN '考勤月份' ELSE '工资月份' END, '字符', 0
FROM report_routines;
