-- Failed logins by user name (Lf_Kind 0) and by client address (Lf_Kind 1), kept in the database
-- so that several servers sharing it throttle guessing together. Lf_Last is in Unix seconds.
CREATE TABLE login_failures (
    Lf_Kind INTEGER NOT NULL,
    Lf_Who TEXT NOT NULL,
    Lf_Count INTEGER NOT NULL DEFAULT 0,
    Lf_Last INTEGER NOT NULL,
    PRIMARY KEY (Lf_Kind, Lf_Who)
);
