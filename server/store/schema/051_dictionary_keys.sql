-- The code lists the personnel, attendance, payroll and dormitory forms ask for, delivered with
-- the system. Lists a form reaches under a second key point at their index through an alias.
CREATE TABLE dict_aliases (
    Alias TEXT PRIMARY KEY,
    Dic_Id INTEGER NOT NULL REFERENCES dict_index(Dic_Id) ON DELETE CASCADE
);

INSERT INTO dict_index(Dic_Id, Dic_Name, Dic_Key, Dic_System) VALUES
    (21, '离职类型', 'Lea_Type', 1),
    (22, '离职原因', 'Lea_Because', 1),
    (23, '职位交接情况', 'Lea_PositionJZ', 1),
    (24, '异动类型', 'Pec_type', 1),
    (25, '出差评价', 'Eve_AppraiseA', 1),
    (26, '计件项目', 'Sap_Type', 1),
    (27, '计件单位', 'Sap_Unit', 1),
    (28, '福利类型', 'Wel_Type', 1),
    (29, '房间类型', 'roo_type', 1);

INSERT INTO dict_aliases(Alias, Dic_Id) VALUES ('Pec_PositionNew', 18);

INSERT INTO dict_items(Dic_Id, Dit_Name, Dit_Order, Dit_System) VALUES
    (21, '辞职', 1, 1), (21, '辞退', 2, 1), (21, '合同到期', 3, 1), (21, '自动离职', 4, 1), (21, '退休', 5, 1),
    (22, '个人发展', 1, 1), (22, '薪资待遇', 2, 1), (22, '家庭原因', 3, 1), (22, '身体原因', 4, 1),
    (22, '工作环境', 5, 1), (22, '违反制度', 6, 1), (22, '其他', 7, 1),
    (23, '已交接', 1, 1), (23, '部分交接', 2, 1), (23, '未交接', 3, 1),
    (24, '调岗', 1, 1), (24, '调部门', 2, 1), (24, '晋升', 3, 1), (24, '降职', 4, 1), (24, '转正', 5, 1),
    (25, '优秀', 1, 1), (25, '良好', 2, 1), (25, '一般', 3, 1), (25, '较差', 4, 1),
    (26, '装配', 1, 1), (26, '焊接', 2, 1), (26, '包装', 3, 1), (26, '检验', 4, 1), (26, '喷涂', 5, 1),
    (27, '件', 1, 1), (27, '套', 2, 1), (27, '箱', 3, 1), (27, '米', 4, 1), (27, '公斤', 5, 1),
    (28, '节日福利', 1, 1), (28, '生日礼金', 2, 1), (28, '高温补贴', 3, 1), (28, '交通补贴', 4, 1), (28, '通讯补贴', 5, 1),
    (29, '单人间', 1, 1), (29, '双人间', 2, 1), (29, '四人间', 3, 1), (29, '六人间', 4, 1), (29, '八人间', 5, 1);
