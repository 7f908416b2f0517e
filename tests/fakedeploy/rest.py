"""REST routes of the fake deployment, served from and into the state."""

import hashlib
import secrets

from aiohttp import web

from common import Fail, check_kinds, error, found, json_body, no_content, not_found, ok
from state import new_id, now_text

NUM = (int, float)


def st(request):
    return request.app["state"]


def me(request):
    return request.get("user_id")


def resolve_user_id(request, uid):
    return me(request) if uid == "me" else uid


def merge_set(rec, body, mapping):
    """Copies every non-null body key onto the record (body key -> record key)."""
    for bkey, rkey in mapping.items():
        if bkey in body and body[bkey] is not None:
            rec[rkey] = body[bkey]


# Version, login and the browser page --------------------------------------

async def api_root(request):
    s = st(request).data
    headers = {}
    if s.get("api_version") is not None:
        headers["jovix-version"] = str(s["api_version"])
    return web.Response(status=int(s.get("api_status", 200)), text='{"message":"jovix api"}',
                        content_type="application/json", headers=headers)


async def private_version(request):
    s = st(request).data
    return ok({"version": s.get("version", s.get("api_version"))})


async def basic_login(request):
    body = await json_body(request)
    state = st(request)
    email, password = body.get("email"), body.get("password")
    expected = state.data["passwords"].get(email) if isinstance(email, str) else None
    user = state.find("users", email, "email")
    if expected is None or user is None or password != expected:
        return error(401, "invalid email or password", "unauthorized")
    for token, uid in state.data["sessions"].items():
        if uid == user["id"]:
            return ok({"session_token": token})
    token = secrets.token_hex(16)
    state.data["sessions"][token] = user["id"]
    return ok({"session_token": token})


async def internal_auth(request):
    state = st(request)
    token = state.data.get("internal_auth_token")
    if token is None:
        token = next(iter(state.data["sessions"]), "")
    if request.query.get("show_token") != "true":
        return web.Response(text="<html><body><p>Signed in.</p></body></html>", content_type="text/html")
    page = ("<html><body><p>Copy this session token into the command line:</p>"
            f'<pre id="session-token">{token}</pre></body></html>')
    return web.Response(text=page, content_type="text/html")


# Users ---------------------------------------------------------------------

def get_user_or_404(request, uid):
    return found(st(request).user(resolve_user_id(request, uid)), "user")


async def user_by_id(request):
    return ok(get_user_or_404(request, request.match_info["user"]))


async def users(request):
    return ok(st(request).data["users"])


async def create_user(request):
    body = await json_body(request)
    check_kinds(body, {"name": str, "username": str, "email": str, "password": str,
                       "temporary_password": bool, "login_type": str, "organizations": list})
    state = st(request)
    if not body.get("email"):
        raise Fail(400, "email is required", "bad_request")
    if state.find("users", body["email"], "email"):
        raise Fail(409, "a user with this email already exists", "conflict")
    t = now_text()
    user = {"id": new_id(), "email": body["email"], "username": body.get("username", ""),
            "name": body.get("name", ""), "roles": ["member"],
            "temporary_password": bool(body.get("temporary_password")),
            "login_type": body.get("login_type") or "built-in", "key_regenerated_at": t,
            "created_at": t, "updated_at": t}
    state.data["users"].append(user)
    if body.get("password"):
        state.data["passwords"][user["email"]] = body["password"]
    for oid in body.get("organizations") or []:
        org = state.find("organizations", oid)
        if org is not None:
            org.setdefault("members", []).append(user["id"])
    return ok(user, 201)


async def update_user(request):
    user = get_user_or_404(request, request.match_info["user"])
    body = await json_body(request)
    check_kinds(body, {"name": str, "username": str, "email": str, "roles": list,
                       "login_type": str, "revoked": bool, "dotfiles_git_uri": str})
    merge_set(user, body, {"name": "name", "username": "username", "email": "email", "roles": "roles",
                           "login_type": "login_type", "revoked": "revoked",
                           "dotfiles_git_uri": "dotfiles_git_uri"})
    if body.get("password"):
        st(request).data["passwords"][user["email"]] = body["password"]
    user["updated_at"] = now_text()
    return ok(user)


async def delete_user(request):
    state = st(request)
    user = get_user_or_404(request, request.match_info["user"])
    state.remove("users", user)
    for org in state.data["organizations"]:
        org["members"] = [m for m in org.get("members") or []
                          if (m if isinstance(m, str) else m.get("id")) != user["id"]]
    return no_content()


async def ssh_key(request):
    keys = st(request).data.get("ssh_keys") or {}
    return ok(keys.get(me(request)) or st(request).data["ssh_key"])


async def put_ux_state(request):
    uid = resolve_user_id(request, request.match_info["user"])
    get_user_or_404(request, uid)
    body = await json_body(request)
    st(request).data["ux_state"].setdefault(uid, {}).update(body)
    return ok({})


# Organizations ---------------------------------------------------------------

def get_org_or_404(request, oid):
    return found(st(request).find("organizations", oid), "organization")


ORG_KINDS = {"name": str, "description": str, "default": bool, "resource_namespace": str,
             "auto_off_threshold": int, "cpu_provisioning_rate": NUM, "memory_provisioning_rate": NUM,
             "workspace_auto_off": bool}


async def organizations(request):
    state = st(request)
    return ok([state.organization_view(o) for o in state.data["organizations"]])


async def organization_by_id(request):
    return ok(st(request).organization_view(get_org_or_404(request, request.match_info["org"])))


async def organization_members(request):
    return ok(st(request).members(get_org_or_404(request, request.match_info["org"])))


async def create_organization(request):
    body = await json_body(request)
    check_kinds(body, ORG_KINDS)
    if not body.get("name"):
        raise Fail(400, "name is required", "bad_request")
    t = now_text()
    org = {"id": new_id(), "name": body["name"], "description": body.get("description", ""),
           "default": bool(body.get("default")), "members": [me(request)],
           "resource_namespace": body.get("resource_namespace", ""), "created_at": t, "updated_at": t,
           "auto_off_threshold": body.get("auto_off_threshold", 0),
           "cpu_provisioning_rate": body.get("cpu_provisioning_rate", 1),
           "memory_provisioning_rate": body.get("memory_provisioning_rate", 1)}
    st(request).data["organizations"].append(org)
    return ok(st(request).organization_view(org), 201)


async def update_organization(request):
    org = get_org_or_404(request, request.match_info["org"])
    body = await json_body(request)
    check_kinds(body, ORG_KINDS)
    merge_set(org, body, {k: k for k in ("name", "description", "default", "auto_off_threshold",
                                         "cpu_provisioning_rate", "memory_provisioning_rate",
                                         "workspace_auto_off")})
    org["updated_at"] = now_text()
    return ok(st(request).organization_view(org))


async def delete_organization(request):
    org = get_org_or_404(request, request.match_info["org"])
    st(request).remove("organizations", org)
    return no_content()


# Images, tags and registries -----------------------------------------------

def get_image_or_404(request, iid):
    return found(st(request).find("images", iid), "image")


def image_tags_of(request, iid):
    return [t for t in st(request).data["image_tags"] if t.get("image_id") == iid]


def find_tag(request, iid, tag):
    return next((t for t in image_tags_of(request, iid) if t.get("tag") == tag), None)


def new_tag(iid, tag):
    t = now_text()
    return {"image_id": iid, "tag": tag, "latest_hash": "sha256:" + hashlib.sha256(f"{iid}:{tag}".encode()).hexdigest(),
            "hash_last_updated_at": t, "os_release": None, "workspaces": None, "updated_at": t, "created_at": t}


async def image_by_id(request):
    return ok(get_image_or_404(request, request.match_info["image"]))


async def images(request):
    org = request.query.get("org")
    imgs = st(request).data["images"]
    return ok([i for i in imgs if org is None or i.get("organization_id") == org])


async def import_image(request):
    body = await json_body(request)
    check_kinds(body, {"repository": str, "org_id": str, "tag": str, "default_cpu_cores": NUM,
                       "default_memory_gb": int, "default_disk_gb": int, "description": str, "url": str,
                       "registry_id": str, "new_registry": dict})
    if not body.get("repository"):
        raise Fail(400, "repository is required", "bad_request")
    get_org_or_404(request, body.get("org_id"))
    state = st(request)
    t = now_text()
    iid = new_id()
    registry = None
    if body.get("registry_id"):
        registry = state.find("registries", body["registry_id"])
    elif body.get("new_registry"):
        nr = body["new_registry"]
        registry = {"id": new_id(), "organization_id": body["org_id"], "friendly_name": nr.get("friendly_name", ""),
                    "registry": nr.get("registry", ""), "created_at": t, "updated_at": t}
        state.data["registries"].append(registry)
    tag = new_tag(iid, body.get("tag") or "latest")
    state.data["image_tags"].append(tag)
    image = {"id": iid, "organization_id": body["org_id"], "repository": body["repository"],
             "description": body.get("description", ""), "url": body.get("url", ""), "registry": registry,
             "default_tag": tag, "default_cpu_cores": body.get("default_cpu_cores", 1),
             "default_memory_gb": body.get("default_memory_gb", 1), "default_disk_gb": body.get("default_disk_gb", 10),
             "deprecated": False, "created_at": t, "updated_at": t}
    state.data["images"].append(image)
    return ok(image, 201)


async def update_image(request):
    image = get_image_or_404(request, request.match_info["image"])
    body = await json_body(request)
    check_kinds(body, {"default_cpu_cores": NUM, "default_memory_gb": NUM, "default_disk_gb": int,
                       "description": str, "url": str, "deprecated": bool, "default_tag": str})
    merge_set(image, body, {k: k for k in ("default_cpu_cores", "default_memory_gb", "default_disk_gb",
                                           "description", "url", "deprecated")})
    if body.get("default_tag") is not None:
        tag = find_tag(request, image["id"], body["default_tag"])
        if tag is None:
            raise not_found("image tag")
        image["default_tag"] = tag
    image["updated_at"] = now_text()
    return ok(image)


async def update_image_tags(request):
    get_image_or_404(request, request.match_info["image"])
    return ok({})


async def image_tags(request):
    iid = get_image_or_404(request, request.match_info["image"])["id"]
    return ok(image_tags_of(request, iid))


async def image_tag_by_id(request):
    iid = get_image_or_404(request, request.match_info["image"])["id"]
    tag = find_tag(request, iid, request.match_info["tag"])
    if tag is None:
        raise not_found("image tag")
    return ok(tag)


async def create_image_tag(request):
    image = get_image_or_404(request, request.match_info["image"])
    body = await json_body(request)
    check_kinds(body, {"tag": str, "default": bool})
    if not body.get("tag"):
        raise Fail(400, "tag is required", "bad_request")
    if find_tag(request, image["id"], body["tag"]):
        raise Fail(409, f"tag {body['tag']} already exists", "conflict")
    tag = new_tag(image["id"], body["tag"])
    st(request).data["image_tags"].append(tag)
    if body.get("default"):
        image["default_tag"] = tag
    return ok(tag, 201)


async def delete_image_tag(request):
    image = get_image_or_404(request, request.match_info["image"])
    tag = find_tag(request, image["id"], request.match_info["tag"])
    if tag is None:
        raise not_found("image tag")
    st(request).remove("image_tags", tag)
    return no_content()


def get_registry_or_404(request, rid):
    return found(st(request).find("registries", rid), "registry")


async def registries(request):
    org = request.query.get("org")
    return ok([r for r in st(request).data["registries"] if org is None or r.get("organization_id") == org])


async def registry_by_id(request):
    return ok(get_registry_or_404(request, request.match_info["registry"]))


async def update_registry(request):
    reg = get_registry_or_404(request, request.match_info["registry"])
    body = await json_body(request)
    check_kinds(body, {"registry": str, "friendly_name": str, "username": str, "password": str})
    merge_set(reg, body, {"registry": "registry", "friendly_name": "friendly_name"})
    reg["updated_at"] = now_text()
    return ok(reg)


async def delete_registry(request):
    reg = get_registry_or_404(request, request.match_info["registry"])
    st(request).remove("registries", reg)
    return no_content()


# Workspaces and templates ----------------------------------------------------

def get_workspace_or_404(request, wid):
    return found(st(request).find("workspaces", wid), "workspace")


def split_query_list(request, key):
    values = []
    for v in request.query.getall(key, []):
        values.extend(x for x in v.split(",") if x)
    return values


async def workspaces(request):
    orgs = split_query_list(request, "orgs")
    user_ids = [resolve_user_id(request, u) for u in split_query_list(request, "users")]
    out = [w for w in st(request).data["workspaces"]
           if (not orgs or w.get("organization_id") in orgs) and (not user_ids or w.get("user_id") in user_ids)]
    return ok(out)


async def workspace_by_id(request):
    return ok(get_workspace_or_404(request, request.match_info["workspace"]))


CREATE_WS_KINDS = {"name": str, "image_id": str, "org_id": str, "image_tag": str, "cpu_cores": NUM,
                   "memory_gb": NUM, "disk_gb": int, "gpus": int, "use_container_vm": bool,
                   "resource_pool_id": str, "autostart_enabled": bool,
                   "workspace_auto_off_threshold": int, "for_user_id": str, "template_id": str}


def new_workspace(request, name, org_id, user_id, image=None, body=None):
    body = body or {}
    t = now_text()
    image = image or {}
    return {
        "id": new_id(), "name": name, "image_id": body.get("image_id", image.get("id", "")),
        "image_tag": body.get("image_tag") or ((image.get("default_tag") or {}).get("tag", "")),
        "organization_id": org_id, "user_id": user_id, "last_built_at": t,
        "cpu_cores": body.get("cpu_cores", image.get("default_cpu_cores", 1)),
        "memory_gb": body.get("memory_gb", image.get("default_memory_gb", 1)),
        "disk_gb": body.get("disk_gb", image.get("default_disk_gb", 10)),
        "gpus": body.get("gpus", 0), "updating": False,
        "latest_stat": {"time": t, "last_online": t, "container_status": "CREATING", "stat_error": "",
                        "cpu_usage": 0, "memory_total": 0, "memory_usage": 0, "disk_total": 0, "disk_used": 0},
        "rebuild_messages": None, "created_at": t, "updated_at": t, "last_opened_at": t,
        "last_connection_at": "0001-01-01T00:00:00Z",
        "auto_off_threshold": body.get("workspace_auto_off_threshold", 0),
        "use_container_vm": bool(body.get("use_container_vm")),
        "resource_pool_id": body.get("resource_pool_id", ""),
    }


async def create_workspace(request):
    body = await json_body(request)
    check_kinds(body, CREATE_WS_KINDS)
    state = st(request)
    if not body.get("name"):
        raise Fail(400, "workspace name is required", "bad_request")
    org = state.find("organizations", body.get("org_id"))
    if org is None:
        raise Fail(400, "organization not found", "bad_request")
    image = state.find("images", body.get("image_id"))
    if image is None and not body.get("template_id"):
        raise Fail(400, "image not found", "bad_request")
    user_id = body.get("for_user_id") or me(request)
    if any(w.get("name") == body["name"] and w.get("user_id") == user_id for w in state.data["workspaces"]):
        raise Fail(409, f"workspace with name {body['name']!r} already exists", "conflict")
    ws = new_workspace(request, body["name"], org["id"], user_id, image, body)
    state.data["workspaces"].append(ws)
    return ok(ws, 201)


async def create_workspace_from_repo(request):
    org = get_org_or_404(request, request.match_info["org"])
    body = await json_body(request)
    check_kinds(body, {"id": str, "template_id": str, "file_hash": str, "commit": str})
    n = sum(1 for w in st(request).data["workspaces"] if w.get("user_id") == me(request)) + 1
    ws = new_workspace(request, f"from-repo-{n}", org["id"], me(request))
    st(request).data["workspaces"].append(ws)
    return ok(ws, 201)


async def edit_workspace(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    body = await json_body(request)
    check_kinds(body, {"image_id": str, "image_tag": str, "cpu_cores": NUM, "memory_gb": NUM,
                       "disk_gb": int, "gpus": int, "template_id": str, "workspace_auto_off_threshold": int})
    if all(v is None for v in body.values()):
        ws["last_built_at"] = now_text()
        ws.setdefault("latest_stat", {})["container_status"] = "CREATING"
        ws["rebuilds"] = ws.get("rebuilds", 0) + 1
    merge_set(ws, body, {"image_id": "image_id", "image_tag": "image_tag", "cpu_cores": "cpu_cores",
                         "memory_gb": "memory_gb", "disk_gb": "disk_gb", "gpus": "gpus",
                         "workspace_auto_off_threshold": "auto_off_threshold"})
    ws["updated_at"] = now_text()
    return ok(ws)


async def stop_workspace(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    ws.setdefault("latest_stat", {})["container_status"] = "OFF"
    return ok(ws)


async def delete_workspace(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    st(request).remove("workspaces", ws)
    return no_content()


async def workspaces_by_provider(request):
    pid = request.match_info["provider"]
    if st(request).provider(pid) is None:
        raise not_found("workspace provider")
    return ok([w for w in st(request).data["workspaces"] if w.get("resource_pool_id") == pid])


async def parse_template(request):
    state = st(request)
    org_id = request.query.get("org-id")
    # A policy template is parsed for no organization: "SKIP_ORG".
    if org_id not in (None, "SKIP_ORG") and state.find("organizations", org_id) is None:
        raise Fail(400, "organization not found", "bad_request")
    raw = await request.read()
    if request.headers.get("Content-Type") != "application/octet-stream":
        await json_body(request)
    configured = state.data.get("template_version")
    if configured:
        return ok(configured)
    return ok({"id": new_id(), "template_id": state.data.get("template_id", "tpl-" + hashlib.sha256(org_id.encode() if org_id else b"").hexdigest()[:12]),
               "file_hash": hashlib.sha256(raw).hexdigest(), "commit": "", "commit_message": "",
               "created_at": now_text()})


async def set_policy_template(request):
    body = await json_body(request)
    check_kinds(body, {"template_id": str, "type": str})
    state = st(request)
    if request.query.get("dry-run") != "true":
        state.data["policy_template"] = body
    return ok({"merge_conflicts": state.data["merge_conflicts"]})


async def push_activity(request):
    body = await json_body(request)
    check_kinds(body, {"source": str, "workspace_id": str})
    st(request).data.setdefault("activity", []).append(body)
    return ok({})


async def update_last_connection_at(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    ws["last_connection_at"] = now_text()
    return ok({})


# DevURLs, API tokens, satellites, ICE servers --------------------------------

DEVURL_KINDS = {"workspace_id": str, "port": int, "access": str, "name": str, "scheme": str}


def devurls_of(request, ws):
    return st(request).data["devurls"].setdefault(ws["id"], [])


async def devurls(request):
    return ok(devurls_of(request, get_workspace_or_404(request, request.match_info["workspace"])))


def check_devurl(body):
    check_kinds(body, DEVURL_KINDS)
    port = body.get("port")
    if not isinstance(port, int) or isinstance(port, bool) or not 1 <= port <= 65535:
        raise Fail(400, "port must be between 1 and 65535", "bad_request")


async def create_devurl(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    body = await json_body(request)
    check_devurl(body)
    urls = devurls_of(request, ws)
    if body.get("name") and any(u.get("name") == body["name"] for u in urls):
        raise Fail(409, f"devurl named {body['name']!r} already exists", "conflict")
    label = body.get("name") or str(body["port"])
    rec = {"id": new_id(), "url": f"{label}--{ws['name']}.devurl.example.com", "port": body["port"],
           "access": body.get("access") or "PRIVATE", "name": body.get("name", ""),
           "scheme": body.get("scheme") or "http"}
    urls.append(rec)
    return ok(rec, 201)


def find_devurl(request, ws, uid):
    rec = next((u for u in devurls_of(request, ws) if u.get("id") == uid), None)
    if rec is None:
        raise not_found("devurl")
    return rec


async def put_devurl(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    rec = find_devurl(request, ws, request.match_info["url"])
    body = await json_body(request)
    check_devurl(body)
    merge_set(rec, body, {"port": "port", "access": "access", "name": "name", "scheme": "scheme"})
    return ok(rec)


async def delete_devurl(request):
    ws = get_workspace_or_404(request, request.match_info["workspace"])
    rec = find_devurl(request, ws, request.match_info["url"])
    await json_body(request, required=False)
    urls = devurls_of(request, ws)
    urls[:] = [u for u in urls if u is not rec]
    return no_content()


def api_tokens_of(request, uid):
    return [t for t in st(request).data["api_tokens"] if t.get("user_id") == uid]


def find_api_token(request, uid, tid):
    rec = next((t for t in api_tokens_of(request, uid) if t.get("id") == tid), None)
    if rec is None:
        raise not_found("api token")
    return rec


def issue_key(request, rec):
    """A new key for the token; it also works as a session token."""
    state = st(request)
    old = state.data["api_token_keys"].get(rec["id"])
    if old:
        state.data["sessions"].pop(old, None)
    key = f"{rec['id']}-{secrets.token_hex(12)}"
    state.data["api_token_keys"][rec["id"]] = key
    state.data["sessions"][key] = rec["user_id"]
    return key


async def api_tokens(request):
    uid = get_user_or_404(request, request.match_info["user"])["id"]
    return ok(api_tokens_of(request, uid))


async def api_token_by_id(request):
    uid = get_user_or_404(request, request.match_info["user"])["id"]
    return ok(find_api_token(request, uid, request.match_info["token"]))


async def create_api_token(request):
    uid = get_user_or_404(request, request.match_info["user"])["id"]
    body = await json_body(request)
    check_kinds(body, {"name": str})
    if not body.get("name"):
        raise Fail(400, "name is required", "bad_request")
    rec = {"id": new_id(), "name": body["name"], "application": False, "user_id": uid,
           "last_used": "0001-01-01T00:00:00Z"}
    st(request).data["api_tokens"].append(rec)
    return ok({"key": issue_key(request, rec)}, 201)


async def regenerate_api_token(request):
    uid = get_user_or_404(request, request.match_info["user"])["id"]
    rec = find_api_token(request, uid, request.match_info["token"])
    return ok({"key": issue_key(request, rec)})


async def delete_api_token(request):
    uid = get_user_or_404(request, request.match_info["user"])["id"]
    rec = find_api_token(request, uid, request.match_info["token"])
    state = st(request)
    state.remove("api_tokens", rec)
    key = state.data["api_token_keys"].pop(rec["id"], None)
    if key:
        state.data["sessions"].pop(key, None)
    return no_content()


async def satellites(request):
    return ok({"data": st(request).data["satellites"]})


async def create_satellite(request):
    body = await json_body(request)
    check_kinds(body, {"name": str, "public_key": str})
    if not body.get("name") or not body.get("public_key"):
        raise Fail(400, "name and public_key are required", "bad_request")
    digest = hashlib.sha256(body["public_key"].encode()).hexdigest()
    rec = {"id": new_id(), "name": body["name"], "fingerprint": digest}
    st(request).data["satellites"].append(rec)
    return ok({"data": rec}, 201)


async def delete_satellite(request):
    rec = st(request).find("satellites", request.match_info["id"])
    if rec is None:
        raise not_found("satellite")
    st(request).remove("satellites", rec)
    return no_content()


async def satellite_key(request):
    """What this deployment answers when it is registered as a satellite."""
    key = st(request).data.get("satellite_key")
    if key is None:
        raise not_found("satellite key")
    return ok(key)


async def ice_servers(request):
    return ok({"data": st(request).data["ice_servers"]})


# Workspace providers ---------------------------------------------------------

def get_provider_or_404(request, pid):
    return found(st(request).provider(pid), "workspace provider")


async def providers(request):
    return ok(st(request).data["providers"])


async def provider_by_id(request):
    return ok(get_provider_or_404(request, request.match_info["id"]))


async def delete_provider(request):
    p = get_provider_or_404(request, request.match_info["id"])
    if p.get("built_in"):
        raise Fail(400, "the built-in workspace provider cannot be deleted", "bad_request")
    st(request).remove_provider(p)
    return no_content()


async def cordon_provider(request):
    p = get_provider_or_404(request, request.match_info["id"])
    body = await json_body(request)
    check_kinds(body, {"reason": str})
    p["status"] = "cordoned"
    p["cordon_reason"] = body.get("reason", "")
    return ok({})


async def uncordon_provider(request):
    p = get_provider_or_404(request, request.match_info["id"])
    p["status"] = "ready"
    p["cordon_reason"] = ""
    return ok({})


async def rename_provider(request):
    p = get_provider_or_404(request, request.match_info["id"])
    body = await json_body(request)
    check_kinds(body, {"name": str})
    if not body.get("name"):
        raise Fail(400, "name is required", "bad_request")
    p["name"] = body["name"]
    return ok({})


# Site configuration ----------------------------------------------------------

def site_config_routes(key):
    async def get(request):
        return ok(st(request).data["site_config"][key])

    async def put(request):
        st(request).data["site_config"][key] = await json_body(request)
        return ok({})

    return get, put


async def setup_mode(request):
    return ok({"setup_mode": bool(st(request).data["site_config"].get("setup_mode"))})


def add_routes(app):
    r = app.router
    r.add_get("/api", api_root)
    r.add_get("/api/private/version", private_version)
    r.add_post("/auth/basic/login", basic_login)
    r.add_get("/internal-auth", internal_auth)

    for key, path in (("auth", "/api/private/auth/config"), ("oauth", "/api/private/oauth/config"),
                      ("extensions", "/api/private/extensions/config"), ("workspaces", "/api/v0/workspaces/config"),
                      ("dormancy", "/api/private/dormancy/config"), ("devurls", "/api/private/devurls/config"),
                      ("ssh", "/api/private/ssh/config")):
        get, put = site_config_routes(key)
        r.add_get(path, get)
        r.add_put(path, put)
    r.add_get("/api/private/config/setup-mode", setup_mode)

    r.add_get("/api/v0/users", users)
    r.add_post("/api/v0/users", create_user)
    r.add_get("/api/v0/users/me/sshkey", ssh_key)
    r.add_get("/api/v0/users/{user}", user_by_id)
    r.add_patch("/api/v0/users/{user}", update_user)
    r.add_delete("/api/v0/users/{user}", delete_user)
    r.add_put("/api/private/users/{user}/ux-state", put_ux_state)

    r.add_get("/api/v0/orgs", organizations)
    r.add_post("/api/v0/orgs", create_organization)
    r.add_get("/api/v0/orgs/{org}", organization_by_id)
    r.add_get("/api/v0/orgs/{org}/members", organization_members)
    r.add_patch("/api/v0/orgs/{org}", update_organization)
    r.add_delete("/api/v0/orgs/{org}", delete_organization)

    r.add_get("/api/v0/images", images)
    r.add_post("/api/v0/images", import_image)
    r.add_get("/api/v0/images/{image}", image_by_id)
    r.add_patch("/api/v0/images/{image}", update_image)
    r.add_post("/api/v0/images/{image}/tags/update", update_image_tags)
    r.add_get("/api/v0/images/{image}/tags", image_tags)
    r.add_post("/api/v0/images/{image}/tags", create_image_tag)
    r.add_get("/api/v0/images/{image}/tags/{tag}", image_tag_by_id)
    r.add_delete("/api/v0/images/{image}/tags/{tag}", delete_image_tag)
    r.add_get("/api/v0/registries", registries)
    r.add_get("/api/v0/registries/{registry}", registry_by_id)
    r.add_patch("/api/v0/registries/{registry}", update_registry)
    r.add_delete("/api/v0/registries/{registry}", delete_registry)

    r.add_get("/api/v0/workspaces", workspaces)
    r.add_post("/api/v0/workspaces", create_workspace)
    r.add_get("/api/v0/workspaces/{workspace}", workspace_by_id)
    r.add_patch("/api/v0/workspaces/{workspace}", edit_workspace)
    r.add_put("/api/v0/workspaces/{workspace}/stop", stop_workspace)
    r.add_delete("/api/v0/workspaces/{workspace}", delete_workspace)
    r.add_post("/api/private/orgs/{org}/workspaces/from-repo", create_workspace_from_repo)
    r.add_get("/api/private/resource-pools/{provider}/workspaces", workspaces_by_provider)
    r.add_post("/api/private/workspaces/template/parse", parse_template)
    r.add_post("/api/private/workspaces/template/policy", set_policy_template)
    r.add_post("/api/private/metrics/usage/push", push_activity)
    r.add_post("/api/private/tavrun/{workspace}/update-last-connection-at", update_last_connection_at)

    r.add_get("/api/v0/workspaces/{workspace}/devurls", devurls)
    r.add_post("/api/v0/workspaces/{workspace}/devurls", create_devurl)
    r.add_put("/api/v0/workspaces/{workspace}/devurls/{url}", put_devurl)
    r.add_delete("/api/v0/workspaces/{workspace}/devurls/{url}", delete_devurl)
    r.add_get("/api/v0/api-keys/{user}", api_tokens)
    r.add_post("/api/v0/api-keys/{user}", create_api_token)
    r.add_get("/api/v0/api-keys/{user}/{token}", api_token_by_id)
    r.add_post("/api/v0/api-keys/{user}/{token}/regen", regenerate_api_token)
    r.add_delete("/api/v0/api-keys/{user}/{token}", delete_api_token)
    r.add_get("/api/private/satellites", satellites)
    r.add_post("/api/private/satellites", create_satellite)
    r.add_get("/api/private/satellites/key", satellite_key)
    r.add_delete("/api/private/satellites/{id}", delete_satellite)
    r.add_get("/api/private/webrtc/ice", ice_servers)

    r.add_get("/api/private/resource-pools", providers)
    r.add_get("/api/private/resource-pools/{id}", provider_by_id)
    r.add_delete("/api/private/resource-pools/{id}", delete_provider)
    r.add_post("/api/private/resource-pools/{id}/cordon", cordon_provider)
    r.add_post("/api/private/resource-pools/{id}/uncordon", uncordon_provider)
    r.add_put("/api/private/workspace-providers/{id}", rename_provider)
