// The six provisioned system-parameter tables between the rows file and the
// database, for the cdh stand-in's database modes: seeding the tables from
// rows (--provision) and reading their rows back (--db). The connection
// set's parameters (DB_*) come from the configuration store, as the
// process's own do.
#ifndef CDHDB_H
#define CDHDB_H

#include <string>
#include <vector>

#include "CdhProv.h"

// Whether the table is one of the six that live in the database.
bool cdhIsDbTable(CdhTbl t);

// Reads the database parameters and connects the main connection in one
// attempt. False with a reason.
bool cdhDbConnect(std::string* err);
// Closes every connection of the set.
void cdhDbDisconnect();

// Creates the six tables where they are missing (with their replication
// entry when one is configured) and inserts the rows of those tables;
// rows of other tables are not looked at. *inserted counts the rows
// stored. False with the first failure's reason (the rows before it stay).
bool cdhDbProvision(const std::vector<CdhRow>& rows, int* inserted, std::string* err);

// Every row of the six tables, table after table in segment order, as
// rows of the file would be (VCID, uid of the key field, record image with
// zero bytes behind texts). False with a reason.
bool cdhDbRows(std::vector<CdhRow>* rows, std::string* err);

#endif  // CDHDB_H
