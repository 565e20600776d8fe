// A library without a version record, outside the program's folder.

extern "C" __attribute__((visibility("default"))) int TestPlainValue() { return 1234; }
