// libFuzzer target for HttpResponseParser: every input is one answer as a connection would
// bring it, read whole, byte by byte and in reads whose sizes come from its own bytes (see
// tests/online/ParserSplitCheck.h). A crash, a bound passed or two splits reading it
// differently ends the run with the input saved. Built and run by run_http_parser_fuzz.sh,
// never by the normal build.
#include <cstdio>
#include <cstdlib>

#include "online/ParserSplitCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString problem = parsersplit::check(input);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "HttpResponseParser: %s\n", problem.toLocal8Bit().constData());
        std::abort();
    }
    return 0;
}
