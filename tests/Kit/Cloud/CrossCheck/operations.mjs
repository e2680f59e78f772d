// Runs the hosted backend's operations through the service's official JavaScript client, in the
// order of the cross-check test, against the address in TESSIV_SUPABASE_URL. Arguments: the plan
// file that the test wrote (e-mail, code, pet ids, row and changes). Failures of single calls are
// expected (the service refuses some of them) and do not stop the run.
import { createClient } from '@supabase/supabase-js';
import { readFileSync } from 'node:fs';

const plan = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const supabase = createClient(process.env.TESSIV_SUPABASE_URL, process.env.TESSIV_SUPABASE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, flowType: 'implicit' },
});

await supabase.auth.signInWithOtp({ email: plan.email, options: { shouldCreateUser: true } });
const { data: verified } = await supabase.auth.verifyOtp({ email: plan.email, token: plan.code, type: 'email' });
const uid = verified.session.user.id;
const path = `${uid}/${plan.petLower}.png`;
const row = { ...plan.row, image_path: path };
const rowChanges = { ...plan.rowChanges, image_path: path };

await supabase.from('profiles').select('id,username,pet_slots,username_removed').eq('id', uid).single();
await supabase.rpc('claim_username', { name: plan.username });
await supabase.from('pets').insert(row);
const { error } = await supabase.from('pets').insert(row);
if (error && error.code === '23505')
    await supabase.from('pets').update(rowChanges).eq('id', plan.petLower).select('id');
await supabase.from('pets').update(plan.changes).eq('id', plan.petLower);
await supabase.from('pets').select('id,kind,name,species,is_cutout,image_path,xp').eq('owner_id', uid)
    .order('created_at', { ascending: true, nullsFirst: false });
await supabase.storage.from('pets').upload(path, Buffer.from(plan.picture, 'base64'),
    { cacheControl: '3600', contentType: 'image/png', upsert: true });
await supabase.storage.from('pets').download(path);
await supabase.storage.from('pets').remove([path]);
await supabase.from('pets').delete().eq('id', plan.petLower);

await supabase.rpc('report_petting', { seconds: 5, pet_ids: [plan.petUpper] });
await supabase.rpc('friends');
await supabase.rpc('send_friend_request', { username: 'rue' });
await supabase.rpc('respond_friend_request', { requester: plan.petUpper, accept: true });
await supabase.rpc('remove_friend', { other: plan.petUpper });
await supabase.rpc('block_user', { other: plan.petUpper });
await supabase.rpc('unblock_user', { other: plan.petUpper });
await supabase.rpc('set_active_pet', { pet: plan.petUpper });
await supabase.rpc('set_active_pet', {});
await supabase.rpc('report_username', { username: 'rue' });
await supabase.rpc('friend_pets', { friend: plan.petUpper });
await supabase.rpc('leaderboard', { scope: 'global', kind: 'top_pet_level', max_rows: 50 });

const { data: current } = await supabase.auth.getSession();
await supabase.functions.invoke('delete-account', {
    method: 'POST', headers: { Authorization: `Bearer ${current.session.access_token}` },
});
await supabase.auth.signOut({ scope: 'local' });
