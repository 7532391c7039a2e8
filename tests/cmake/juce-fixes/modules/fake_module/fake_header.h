// the mended header
inline int valueOfTheHeader() { return 1; }
