-- Every write pays for each index on the history, and the list of all entries reads newest
-- first by entry number, which is the order they were written in: the index by time costs more
-- on each write than it saves on a rare filtered list.
DROP INDEX IF EXISTS change_history_time;
