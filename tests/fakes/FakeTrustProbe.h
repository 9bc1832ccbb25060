#pragma once
// Test double of TrustProbe: trusted and settled are plain fields; queries are counted.

#include "platform/TrustProbe.h"

class FakeTrustProbe : public TrustProbe
{
public:
    bool trusted = true;
    bool settled = false;
    mutable int queries = 0;

    bool isTrusted() const override
    {
        ++queries;
        return trusted;
    }
    bool isSettled() const override { return settled; }
};
