-- Dormitory ids carry the place of a floor or room, because the client reads them that way:
--   floor id = building id * 100 + floor number (1..99)
--   room id  = floor id * 1000 + room number (1..999)
-- so a room id fits 32 bits while building ids stay at or below 21473.

CREATE TABLE dorm_floors (
    Dof_Id INTEGER PRIMARY KEY,
    Dob_Id INTEGER NOT NULL REFERENCES dorm_buildings(Dob_Id),
    Dof_No INTEGER NOT NULL CHECK (Dof_No BETWEEN 1 AND 99),
    UNIQUE (Dob_Id, Dof_No)
);

CREATE INDEX dorm_putin_emp ON dorm_putin(EmpId);
CREATE INDEX dorm_costs_month ON dorm_costs(Wec_Month);

-- Rooms written before the id rule get floors and ids that follow it. A room keeps its floor
-- and name; its number is its place among the rooms of that floor. Records that point at a
-- room follow it before the old row goes.
INSERT INTO dorm_floors(Dof_Id, Dob_Id, Dof_No)
SELECT DISTINCT Dob_Id * 100 + Roo_Floor, Dob_Id, Roo_Floor FROM dorm_rooms
WHERE Roo_Floor BETWEEN 1 AND 99;

CREATE TABLE dorm_room_renumber (
    OldId INTEGER PRIMARY KEY,
    NewId INTEGER NOT NULL UNIQUE
);
INSERT INTO dorm_room_renumber(OldId, NewId)
SELECT Roo_Id, (Dob_Id * 100 + Roo_Floor) * 1000
       + ROW_NUMBER() OVER (PARTITION BY Dob_Id, Roo_Floor ORDER BY Roo_Id)
FROM dorm_rooms WHERE Roo_Floor BETWEEN 1 AND 99;
DELETE FROM dorm_room_renumber WHERE OldId = NewId;

UPDATE dorm_rooms SET Roo_No = Roo_No || '#'
WHERE Roo_Id IN (SELECT OldId FROM dorm_room_renumber);
INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No, Roo_Type, Roo_Capacity, Roo_Area, Roo_Aircon,
                       Roo_Fans, Roo_Heaters, Roo_ElecPrice, Roo_WaterPrice, Roo_HotPrice, Roo_Fee, Roo_Remark)
SELECT n.NewId, r.Dob_Id, r.Roo_Floor, substr(r.Roo_No, 1, length(r.Roo_No) - 1), r.Roo_Type, r.Roo_Capacity,
       r.Roo_Area, r.Roo_Aircon, r.Roo_Fans, r.Roo_Heaters, r.Roo_ElecPrice, r.Roo_WaterPrice, r.Roo_HotPrice,
       r.Roo_Fee, r.Roo_Remark
FROM dorm_rooms r JOIN dorm_room_renumber n ON n.OldId = r.Roo_Id;
UPDATE dorm_putin SET Roo_Id = (SELECT NewId FROM dorm_room_renumber WHERE OldId = dorm_putin.Roo_Id)
WHERE Roo_Id IN (SELECT OldId FROM dorm_room_renumber);
UPDATE dorm_meters SET Roo_Id = (SELECT NewId FROM dorm_room_renumber WHERE OldId = dorm_meters.Roo_Id)
WHERE Roo_Id IN (SELECT OldId FROM dorm_room_renumber);
UPDATE dorm_costs SET Roo_Id = (SELECT NewId FROM dorm_room_renumber WHERE OldId = dorm_costs.Roo_Id)
WHERE Roo_Id IN (SELECT OldId FROM dorm_room_renumber);
DELETE FROM dorm_rooms WHERE Roo_Id IN (SELECT OldId FROM dorm_room_renumber);
DROP TABLE dorm_room_renumber;
