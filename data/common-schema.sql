-- "sbo-common": one row per company database of the server.
CREATE TABLE SRGC (
    dbName  VARCHAR(100) PRIMARY KEY,
    cmpName VARCHAR(100)
);
