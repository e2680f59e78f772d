#!/usr/bin/python3
# Signs a new account in at the local service as the sign-in window would (a code by "e-mail", its
# check, a username) and stores the session in the keyring where the application looks for it, so
# that the application starts signed in. Usage: sign-in.py URL KEY EMAIL CODES_FILE USERNAME, where
# CODES_FILE is the service's standard output, on which it prints each code; or sign-in.py URL
# --forget, which removes the stored session so that the application starts signed out.
import json
import re
import sys
import time
import urllib.parse
import urllib.request

import gi

gi.require_version("Secret", "1")
from gi.repository import Secret  # noqa: E402

url = sys.argv[1]
# The keychain's own schema and item name ("sb-<first label of the host>-auth-token").
schema = Secret.Schema.new("com.halvane.tessiv.Secret", Secret.SchemaFlags.NONE,
                           {"service": Secret.SchemaAttributeType.STRING, "account": Secret.SchemaAttributeType.STRING})
item = {"service": "com.halvane.tessiv", "account": "sb-%s-auth-token" % urllib.parse.urlparse(url).hostname.split(".")[0]}
if sys.argv[2] == "--forget":
    Secret.password_clear_sync(schema, item, None)
    sys.exit(0)
key, email, codes, username = sys.argv[2:6]


def post(path, body, token=None):
    request = urllib.request.Request(url + path, data=json.dumps(body).encode(), method="POST")
    request.add_header("apikey", key)
    request.add_header("Content-Type", "application/json")
    request.add_header("Authorization", "Bearer " + (token or key))
    with urllib.request.urlopen(request, timeout=10) as reply:
        text = reply.read(1 << 20).decode()
        return json.loads(text) if text else None


post("/auth/v1/otp", {"email": email, "create_user": True})
code = None
for _ in range(100):
    with open(codes) as printed:
        found = re.findall(r"Sign-in code for " + re.escape(email) + r": (\d+)", printed.read())
    if found:
        code = found[-1]
        break
    time.sleep(0.05)
if code is None:
    sys.exit("sign-in.py: the service printed no code")
session = post("/auth/v1/verify", {"email": email, "token": code, "type": "email"})
post("/rest/v1/rpc/claim_username", {"name": username}, session["access_token"])

stored = {"access_token": session["access_token"], "refresh_token": session["refresh_token"],
          "expires_at": session["expires_at"], "user": {"id": session["user"]["id"], "email": email}}
if not Secret.password_store_sync(schema, item,
                                  Secret.COLLECTION_DEFAULT, "Tessiv bench session", json.dumps(stored), None):
    sys.exit("sign-in.py: the keyring did not store the session")
