-- The glossary table of a Dexil database. New databases are copies of the
-- template built from this file.
CREATE TABLE TPNote (
  ShortDesc   TEXT,     -- the short term, at most 50 characters
  Note830     TEXT,     -- the definition
  Log         TEXT,     -- other notes
  category    TEXT,
  subcategory TEXT,
  PubFlag     INTEGER,  -- 0: publish; 1 or empty: not published
  NewFlag     INTEGER,  -- 1: marked new
  EntryDate   TEXT,     -- 'YYYY-MM-DD HH:MM:SS', local time
  ExpireDate  TEXT
);
CREATE INDEX TPNote_ShortDesc ON TPNote(ShortDesc);
-- The format version the program writes and reads at most.
PRAGMA user_version = 1;
