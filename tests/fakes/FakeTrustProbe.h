#pragma once
// Test double of TrustProbe: trusted is a plain field; queries are counted.

#include "platform/TrustProbe.h"

class FakeTrustProbe : public TrustProbe
{
public:
    bool trusted = true;
    mutable int queries = 0;

    bool isTrusted() const override
    {
        ++queries;
        return trusted;
    }
};
