// The shared online services and where their inputs come from.
#include "model/BundleInfo.h"
#include "model/ConfigStore.h"
#include "model/UserDefaults.h"
#include "online/NetworkClient.h"
#include "online/ServiceBaseURL.h"
#include "online/UsageAnalytics.h"

#include <QDateTime>

// Created on the first call and never deleted, so the reference stays valid until the process
// ends.
UsageAnalytics &UsageAnalytics::shared()
{
    static UsageAnalytics *instance = [] {
        Environment env;
        env.now = [] { return QDateTime::currentDateTimeUtc(); };
        // One app binding is enough, and the store is asked at each call, so later edits count.
        env.hasAppProfile = [] { return !ConfigStore::shared().appProfileBindings().isEmpty(); };
        env.baseURL = [] {
            // Resolved anew at each call, from the user defaults, process environment and bundle
            // information of that moment.
            return resolveServiceBaseURL(ServiceBaseURLChain::usageReports(),
                                         UserDefaults::standard(), currentProcessEnvironment(),
                                         BundleInfo::mainBundleInfoDictionary());
        };
        return new UsageAnalytics(UserDefaults::standard(), NetworkClient::shared(), env);
    }();
    return *instance;
}

