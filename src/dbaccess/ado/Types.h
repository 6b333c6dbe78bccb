#pragma once

// The numbers the code above compares against: ADO's enumerations, kept with their published values.

namespace ado {

enum ObjectState { adStateClosed = 0, adStateOpen = 1 };

enum CursorLocation { adUseServer = 2, adUseClient = 3 };

enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };

enum LockType { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };

enum EditMode { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

enum SchemaEnum { adSchemaColumns = 4, adSchemaTables = 20 };

enum DataType {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adDBFileTime = 137,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// Error numbers as the platform raises them (32-bit signed).
namespace errnum {
constexpr int IllegalOperation = 3219;    // operation not allowed in this context
constexpr int NoCurrentRecord = 3021;     // BOF or EOF is true
constexpr int FeatureNotAvailable = 3251; // the recordset does not support updating
constexpr int ItemNotFound = 3265;        // no such field
constexpr int ObjectClosed = 3704;        // operation on a closed object
constexpr int ObjectOpen = 3705;          // operation on an open object
constexpr int ProviderNotFound = 3706;
constexpr int InvalidConnection = 3709;   // the connection cannot be used
constexpr int OperationCancelled = 3712;  // the client cancelled the running command
constexpr int Unspecified = -2147467259;  // 0x80004005, provider failure (also a failed login or a dead link)
constexpr int CommandText = -2147217900;  // 0x80040E14
constexpr int NoSuchTable = -2147217865;  // 0x80040E37
constexpr int Integrity = -2147217873;    // 0x80040E2F
constexpr int QueryTimeout = -2147217871; // 0x80040E31
constexpr int RowNotFound = -2147217864;  // 0x80040E38, row cannot be located for updating
} // namespace errnum

} // namespace ado
